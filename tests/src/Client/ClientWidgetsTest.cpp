/*
 * Builds small UI components under a 1000 by 1000 canvas and reads back what they change: fitted
 * sizes, clipboard text, labels, colours and gradient offsets. The fixture owns the runtime and
 * swaps in an in-memory clipboard for the length of each test. The components are mostly driven by
 * direct calls and read at once; the image resizer is the one that gets a driver step. References
 * and bounds are assigned before the call or the end of creation that uses them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Client/ContentSizeFitterEx.h"
#include "Client/CopyableField.h"
#include "Client/GameVersionText.h"
#include "Client/GradientProgressBar.h"
#include "Client/ImageResizer.h"
#include "Client/OpenLink.h"
#include "Client/PlayerActionMessageGUI.h"
#include "engine/Drivers.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "ui/Canvas.h"
#include "ui/Clipboard.h"
#include "ui/Layout.h"
#include "ui/LayoutElement.h"
#include "ui/MemoryClipboard.h"

namespace {

// Members initialise in declaration order, so runtime must stay first: driver and root are both
// built from it.
struct ClientFixture : testing::Test {
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime};
  engine::GameObject& root = runtime.scenes().activeScene().CreateRoot("Canvas");
  // SetBackend hands back the backend it replaces. It is kept here for the destructor, because the
  // clipboard is reached through static calls and would otherwise keep this test's text for later
  // tests.
  std::shared_ptr<ui::ClipboardBackend> previousClipboard = ui::Clipboard::SetBackend(std::make_shared<ui::MemoryClipboard>());

  ClientFixture() { root.AddComponent<ui::Canvas>().SetReferenceResolution({1000, 1000}); }
  ~ClientFixture() override { ui::Clipboard::SetBackend(previousClipboard); }

  engine::GameObject& Child(engine::GameObject& parent, const char* name, engine::Vector2 size) {
    engine::GameObject& object = parent.CreateChild(name);
    object.transform().SetSizeDelta(size);
    return object;
  }
  ui::Sprite* Sprite(int width, int height) {
    // Four bytes per pixel, so 100 by 50 needs 20000 bytes. A zero width gives an empty buffer,
    // and the clamp to 0 keeps a negative product from turning into a huge size_t.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(std::max(0, width * height * 4)), 255);
    return &runtime.resources().Add("s", std::make_unique<ui::Sprite>("s", width, height, std::move(pixels)));
  }
};

// The fitter's content reports this preferred size; the result is the fitted size delta.
engine::Vector2 Fit(ClientFixture& f, engine::GameObject* parent, engine::Vector2 content, engine::Vector2 sizeMin,
                    engine::Vector2 sizeMax = {1920, 1080}) {
  // A new bubble is made on each call, so no case inherits a size from the one before. A null
  // parent puts it at the scene root, which is how the case without a width cap is reached.
  engine::GameObject& bubble = parent != nullptr ? f.Child(*parent, "Bubble", {1, 1}) : f.runtime.scenes().activeScene().CreateRoot("Bubble");
  auto& element = bubble.AddComponent<ui::LayoutElement>();
  element.SetPreferredWidth(content.x);
  element.SetPreferredHeight(content.y);
  auto& fitter = bubble.AddComponent<ContentSizeFitterEx>();
  fitter.SetHorizontalFit(ui::FitMode::PreferredSize);
  fitter.SetVerticalFit(ui::FitMode::PreferredSize);
  fitter.sizeMin = sizeMin;
  fitter.sizeMax = sizeMax;
  // The rebuild runs the layout at once, so the size can be read without a driver step. The bounds
  // have to be set before it.
  ui::Layout::ForceRebuildImmediate(bubble.transform());
  return bubble.transform().sizeDelta();
}

TEST_F(ClientFixture, FitterKeepsWidthAndHeightWithinItsBounds) {
  auto& parent = Child(root, "Chat", {400, 300});
  // The width is first raised to sizeMin and the cap of 0.9 times the parent's 400, which is 360,
  // applies only to content that already met the minimum. So 350 with minimum 380 ends at 380,
  // above the cap, while 370 with minimum 365 ends at 360, below its own minimum.
  const struct {
    engine::Vector2 content, sizeMin, sizeMax, expected;
  } cases[] = {
      {{500, 50}, {0, 0}, {1920, 1080}, {360, 50}},      // wider than 0.9 of the parent: cut
      {{20, 50}, {100, 0}, {1920, 1080}, {100, 50}},     // narrower than the minimum: grows
      {{350, 50}, {380, 0}, {1920, 1080}, {380, 50}},    // below the minimum wins before the cap
      {{370, 50}, {365, 0}, {1920, 1080}, {360, 50}},    // at least the minimum: the cap wins
      {{100, 5000}, {0, 0}, {1920, 1080}, {100, 1080}},  // default height bounds
      {{100, 10}, {0, 40}, {1920, 200}, {100, 40}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fit(*this, &parent, c.content, c.sizeMin, c.sizeMax), c.expected) << c.content.x << "x" << c.content.y;
  }
  // No parent, or a parent without a width: no cap instead of a zero width.
  EXPECT_EQ(Fit(*this, nullptr, {700, 10}, {0, 0}), (engine::Vector2{700, 10}));
  auto& stretched = Child(root, "Stretched", {0, 300});
  EXPECT_EQ(Fit(*this, &stretched, {700, 10}, {0, 0}), (engine::Vector2{700, 10}));
}

TEST_F(ClientFixture, CopyableFieldSelectCopiesAndNotifies) {
  auto& object = Child(root, "Field", {200, 40});
  auto& field = object.AddComponent<ui::InputField>();
  auto& noticeObject = Child(root, "Copied", {100, 40});
  auto& notice = noticeObject.AddComponent<uikit::Notification>();
  noticeObject.SetActive(false);
  {
    engine::CreationBatch batch(runtime);  // fields are set before creation, as a scene does
    auto& copyable = object.AddComponent<CopyableField>();
    copyable.inputField = &field;
    copyable.copyNotification = &notice;
  }
  ui::Clipboard::SetText("old");
  for (const char* blank : {"", "   ", "\t\u00A0\u3000"}) {
    field.SetText(blank);
    // Each blank text gets its own selection; the Deselect makes the next Select a new one instead
    // of a repeat on a selected field.
    field.Select();
    field.Deselect();
  }
  EXPECT_EQ(ui::Clipboard::GetText(), "old");
  EXPECT_FALSE(noticeObject.activeSelf());
  field.SetText("user-id-42");
  field.Select();
  EXPECT_EQ(ui::Clipboard::GetText(), "user-id-42");
  EXPECT_TRUE(noticeObject.activeSelf());
  field.Deselect();
  // Added on an object, the component finds the field on it or below it.
  auto& found = object.AddComponent<CopyableField>();
  found.Reset();
  EXPECT_EQ(found.inputField.get(), &field);
  // Destroying the field first leaves the component harmless at its own destruction.
  engine::Destroy(field);
  engine::Destroy(object);
}

TEST_F(ClientFixture, VersionLinkAndActionBubble) {
  runtime.application().SetVersion("2.7");
  auto& versionObject = Child(root, "Version", {100, 30});
  {
    // The batch holds creation back until the closing brace, so inputField is already set when the
    // component starts and writes the version into it.
    engine::CreationBatch batch(runtime);
    auto& field = versionObject.AddComponent<ui::InputField>();
    versionObject.AddComponent<GameVersionText>().inputField = &field;
  }
  EXPECT_EQ(versionObject.GetComponent<ui::InputField>()->text(), "2.7");

  std::vector<std::string> opened;
  // The opener stands in for the platform and keeps a reference to the local vector, so links may
  // be opened only while this test body runs.
  runtime.application().SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  auto& link = root.AddComponent<OpenLink>();
  engine::LogCapture log;
  link.Open("https://example.org/rules");
  link.Open("file:///etc/passwd");
  link.Open("javascript:alert(1)");
  // One entry proves both halves: the https link went through unchanged, and the file and
  // javascript links never reached the opener.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/rules"}));

  auto& bubble = Child(root, "Action", {100, 40});
  auto& frame = bubble.AddComponent<ui::Image>();
  auto& label = Child(bubble, "Text", {100, 40}).AddComponent<ui::Text>();
  auto& message = bubble.AddComponent<PlayerActionMessageGUI>();
  message.frameImage = &frame;
  message.messageText = &label;
  message.HideMessage();
  EXPECT_FALSE(message.IsShown());
  const engine::Color gold{1, 0.8f, 0.1f, 1};
  message.ShowMessage("Підняв", gold);
  EXPECT_TRUE(message.IsShown());
  EXPECT_EQ(label.text(), "Підняв");
  EXPECT_EQ(label.color(), gold);
  EXPECT_EQ(frame.color(), gold);
}

TEST_F(ClientFixture, GradientBarOffsetIsOneMinusTheFill) {
  auto& object = Child(root, "Bar", {200, 20});
  auto& fill = Child(object, "Fill", {200, 20}).AddComponent<ui::Image>();
  auto& gradient = fill.gameObject().AddComponent<uikit::GradientModifier>();
  auto& bar = object.AddComponent<GradientProgressBar>();
  bar.gradientModifier = &gradient;
  bar.SetForeground(&fill);
  bar.SetMaxValue(1);
  bar.SetValue(0.25f);
  // With a maximum of 1, the value 0.25 fills a quarter and the offset is 1 - 0.25 = 0.75. For -2
  // the fill stops at 0, which gives offset 1.
  EXPECT_FLOAT_EQ(gradient.offset(), 0.75f);
  bar.SetValue(-2);  // the value is kept, the fill clamps
  EXPECT_FLOAT_EQ(bar.currentValue(), -2);
  EXPECT_FLOAT_EQ(gradient.offset(), 1);
}

TEST_F(ClientFixture, ImageResizerCoversTheCanvasWhenItsRectChanges) {
  auto& canvasRect = Child(root, "Area", {300, 300});
  auto& object = Child(root, "Background", {10, 10});
  auto& image = object.AddComponent<ui::Image>();
  image.SetSprite(Sprite(100, 50));
  auto& resizer = object.AddComponent<ImageResizer>();
  resizer.image = &image;
  resizer.canvasRect = &canvasRect;
  driver.Step();  // first sight of the rectangle counts as a change
  // Covering takes the larger of the two ratios: 300/100 = 3 and 300/50 = 6, so the 100 by 50
  // sprite becomes 600 by 300 and overflows sideways rather than leaving a gap.
  EXPECT_EQ(object.transform().sizeDelta(), (engine::Vector2{600, 300}));
  resizer.padding = {10, 4};
  canvasRect.transform().SetSizeDelta({100, 400});
  resizer.UpdateSize();
  // The ratios are now 100/100 = 1 and 400/50 = 8, giving 800 by 400. Padding is added after
  // scaling, hence 810 by 404; adding it to the area first would give a width of 808.
  EXPECT_EQ(object.transform().sizeDelta(), (engine::Vector2{810, 404}));

  // Missing pieces and empty sprites leave the size alone instead of dividing by zero.
  image.SetSprite(Sprite(0, 50));
  resizer.UpdateSize();
  image.SetSprite(nullptr);
  resizer.UpdateSize();
  resizer.image = nullptr;
  resizer.UpdateSize();
  EXPECT_EQ(object.transform().sizeDelta(), (engine::Vector2{810, 404}));
}

}  // namespace
