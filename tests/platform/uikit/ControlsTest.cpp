/*
 * Exercises the uikit controls by building them in code under one root object, wiring labels,
 * images and buttons to them, and then calling their methods or clicking the buttons. Results are
 * read from the wired parts and from lists that event handlers fill, so the order and number of
 * events count as well as the final state. Each test gets a fresh runtime, and the notification
 * test moves time on by stepping the driver.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Drivers.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Text.h"
#include "uikit/GradientModifier.h"
#include "uikit/ModalWindow.h"
#include "uikit/Notification.h"
#include "uikit/ProgressBar.h"
#include "uikit/SpriteSelector.h"
#include "uikit/TabView.h"

namespace {

// The runtime is declared first because the driver and the root are made from it; it is therefore
// also destroyed last.
struct KitFixture : testing::Test {
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime, 0.1};
  engine::GameObject& root = runtime.scenes().activeScene().CreateRoot("Root");

  ui::Sprite& MakeSprite(const char* name) {
    return runtime.resources().Add(name, std::make_unique<ui::Sprite>(name, 1, 1, std::vector<std::uint8_t>{0, 0, 0, 255}));
  }
};

TEST_F(KitFixture, ModalWindowShowsTextsAndClosesOnItsButtons) {
  auto& object = root.CreateChild("Modal");
  auto& modal = object.AddComponent<uikit::ModalWindow>();
  auto& description = object.CreateChild("Description").AddComponent<ui::Text>();
  auto& confirm = object.CreateChild("Ok").AddComponent<ui::Button>();
  modal.SetDescriptionLabel(&description);
  modal.SetConfirmButton(&confirm);
  std::vector<std::string> journal;
  modal.onOpen.Add([&] { journal.push_back("open"); });
  modal.onClose.Add([&] { journal.push_back("close"); });
  modal.onConfirm.Add([&] { journal.push_back("confirm"); });

  // A new window counts as shown, so this Hide already puts the first "close" in the journal.
  modal.Hide();
  modal.SetDescription("Помилка при ініціалізації сервісів");
  EXPECT_EQ(description.text(), "Помилка при ініціалізації сервісів");
  modal.Show();
  modal.Show();  // already shown: no second open
  EXPECT_TRUE(modal.isOn());
  EXPECT_TRUE(confirm.Click());
  EXPECT_FALSE(modal.isOn());
  // The window closes before it raises onConfirm, so a confirm handler finds it already hidden.
  EXPECT_EQ(journal, (std::vector<std::string>{"close", "open", "close", "confirm"}));

  // A destroyed window leaves its button harmless.
  modal.Show();
  // Only the component goes; the button sits on a child object and can still be clicked. The fifth
  // entry is the "open" of the last Show, and the click adds none.
  engine::Destroy(modal);
  confirm.Click();
  EXPECT_EQ(journal.size(), 5u);
}

TEST_F(KitFixture, NotificationHidesAfterItsTimeAndRestartsWhenShownAgain) {
  auto& object = root.CreateChild("Notice");
  auto& notice = object.AddComponent<uikit::Notification>();
  notice.SetDisplayTime(1.0);
  notice.Show();
  driver.StepSeconds(0.6);
  notice.Show();  // restarts the wait
  driver.StepSeconds(0.6);
  // At 1.2 s the notice is only 0.6 s past its second Show; without the restart it would have gone
  // at 1.0. The next step makes that 1.2 s and hides it.
  EXPECT_TRUE(notice.isOn());
  driver.StepSeconds(0.6);
  EXPECT_FALSE(notice.isOn());
  // Zero means no time limit: five seconds later the notice is still on.
  notice.SetDisplayTime(0);
  notice.Show();
  driver.StepSeconds(5);
  EXPECT_TRUE(notice.isOn());
}

TEST_F(KitFixture, ProgressBarKeepsItsValueAndClampsOnlyTheFill) {
  // The base step runs first, so the fill is still set while the calls are counted.
  struct CountingBar : uikit::ProgressBar {
    int updates = 0;
    void UpdateForeground() override {
      uikit::ProgressBar::UpdateForeground();
      ++updates;
    }
  };
  auto& object = root.CreateChild("Bar");
  auto& fill = object.CreateChild("Fill").AddComponent<ui::Image>();
  auto& bar = object.AddComponent<CountingBar>();
  bar.SetForeground(&fill);
  // The fill is value / max held to 0..1: 7 / 2 = 3.5 gives 1, -3 / 1 gives 0 and 30 / 120 gives
  // 0.25. A maximum of 0 gives an empty bar.
  const struct {
    float value, max, fill;
  } cases[] = {{0.25f, 1, 0.25f}, {-3, 1, 0}, {7, 2, 1}, {5, 0, 0}, {30, 120, 0.25f}};
  for (const auto& c : cases) {
    bar.SetMaxValue(c.max);
    bar.SetValue(c.value);
    EXPECT_FLOAT_EQ(bar.currentValue(), c.value);
    EXPECT_FLOAT_EQ(fill.fillAmount(), c.fill) << c.value << "/" << c.max;
  }
  EXPECT_GE(bar.updates, 10);  // the overridden step runs on every change
}

TEST_F(KitFixture, GradientOffsetSlidesTheColours) {
  auto& gradient = root.AddComponent<uikit::GradientModifier>();
  const engine::Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
  gradient.SetStops({{1, green}, {0, red}});  // given out of order
  EXPECT_EQ(gradient.FactorAt(0), red);
  EXPECT_FLOAT_EQ(gradient.FactorAt(0.5f).g, 0.5f);
  // The offset is added to the position before the look-up: 0 + 0.75 gives 0.75 of green, 0.25 +
  // 0.75 lands on the last stop, and 0.9 + 0.75 = 1.65 lies past it.
  gradient.SetOffset(0.75f);
  EXPECT_FLOAT_EQ(gradient.FactorAt(0).g, 0.75f);
  EXPECT_EQ(gradient.FactorAt(0.25f), green);
  EXPECT_EQ(gradient.FactorAt(0.9f), green);  // past the end: the last colour
}

TEST_F(KitFixture, SelectorStepsThroughOptionsAndTellsOnlySteps) {
  auto& selector = root.AddComponent<uikit::SpriteSelector>();
  auto& shown = root.CreateChild("Image").AddComponent<ui::Image>();
  auto& next = root.CreateChild("Next").AddComponent<ui::Button>();
  selector.SetImage(&shown);
  selector.SetNextButton(&next);
  std::vector<int> raised;
  selector.onIndexChanged.Add([&](int i) { raised.push_back(i); });
  EXPECT_EQ(selector.index(), -1);
  selector.Next();  // no options: nothing
  ui::Sprite& a = MakeSprite("a");
  ui::Sprite& b = MakeSprite("b");
  ui::Sprite& c = MakeSprite("c");
  for (ui::Sprite* s : {&a, &b, &c}) selector.AddItem(s);
  selector.SetIndex(7);  // kept within the options, without an event
  EXPECT_EQ(selector.index(), 2);
  EXPECT_EQ(shown.sprite(), &c);
  next.Click();  // wraps to the first
  selector.Previous();
  selector.SetLoop(false);
  selector.Next();  // already at the end: nothing
  // The click wraps from 2 to 0 and Previous wraps back to 2. AddItem, SetIndex and the blocked
  // Next left no entry.
  EXPECT_EQ(raised, (std::vector<int>{0, 2}));
  selector.ClearItems();
  EXPECT_EQ(selector.index(), -1);
  EXPECT_EQ(shown.sprite(), nullptr);
}

TEST_F(KitFixture, TabViewShowsOnlyTheCurrentTab) {
  auto& tabs = root.AddComponent<uikit::TabView>();
  auto& registration = root.CreateChild("Register");
  auto& login = root.CreateChild("Login");
  auto& loginButton = root.CreateChild("LoginTab").AddComponent<ui::Button>();
  // The first tab added becomes the current one, so its page is active and the page added next is
  // switched off.
  tabs.AddTab("register", &registration);
  tabs.AddTab("login", &login, &loginButton);
  std::vector<int> raised;
  tabs.onTabChanged.Add([&](int i) { raised.push_back(i); });
  EXPECT_TRUE(registration.activeSelf());
  EXPECT_FALSE(login.activeSelf());
  loginButton.Click();
  tabs.ShowTab(1);
  tabs.ShowTab(5);
  EXPECT_EQ(tabs.currentTab(), 1);
  EXPECT_FALSE(registration.activeSelf());
  EXPECT_TRUE(login.activeSelf());
  // The one event comes from the click: ShowTab(1) names the tab already shown and 5 is outside
  // the two tabs, so neither changes anything.
  EXPECT_EQ(raised, (std::vector<int>{1}));
}

}  // namespace
