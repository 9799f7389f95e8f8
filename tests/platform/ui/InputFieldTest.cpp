/*
 * Drives a one-line text field the way a user would, with presses, typed text and edit keys sent
 * through a router, and checks the resulting text, events, label and clipboard. The fixture turns
 * four of the field's events into prefixed journal lines, so one comparison covers both their
 * order and the text they carry. Typed text and keys reach only a focused field, so a test presses
 * the box before it types. The clipboard backend is shared static state, replaced for each test
 * and put back at teardown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/Clipboard.h"
#include "ui/InputField.h"
#include "ui/InputRouter.h"
#include "ui/MemoryClipboard.h"
#include "ui/Text.h"

namespace {

struct InputFieldFixture : uitest::UiFixture, testing::Test {
  engine::GameObject& box = Place(root, "Input", {0, 0}, {300, 40});
  ui::Image& background = box.AddComponent<ui::Image>();
  ui::InputField& field = box.AddComponent<ui::InputField>();
  ui::Text& label = Place(box, "Text", {0, 0}, {300, 40}).AddComponent<ui::Text>();
  engine::GameObject& placeholder = Place(box, "Placeholder", {0, 0}, {300, 40});
  ui::InputRouter router;
  std::vector<std::string> journal;
  // Holds the backend that was installed before, so the destructor can restore it and copied text
  // does not carry over into other tests.
  std::shared_ptr<ui::ClipboardBackend> previousClipboard = ui::Clipboard::SetBackend(std::make_shared<ui::MemoryClipboard>());

  InputFieldFixture() {
    field.SetTextComponent(&label);
    field.SetPlaceholder(&placeholder);
    field.onValueChanged.Add([this](const std::string& t) { journal.push_back("changed:" + t); });
    field.onSelect.Add([this](const std::string& t) { journal.push_back("select:" + t); });
    field.onEndEdit.Add([this](const std::string& t) { journal.push_back("end:" + t); });
    field.onDeselect.Add([this](const std::string& t) { journal.push_back("deselect:" + t); });
    router.SetCanvases({&canvas});
  }
  ~InputFieldFixture() override {
    field.Deselect();  // before the journal goes: a focused field reports its end at teardown
    ui::Clipboard::SetBackend(previousClipboard);
  }

  void Press(engine::Vector2 screen) {
    router.PointerDown(screen);
    router.PointerUp(screen);
  }
};

TEST_F(InputFieldFixture, CharacterLimitCountsCharactersOnEveryWayIn) {
  field.SetCharacterLimit(5);
  field.SetText("Привіт, світе");  // Cyrillic: two bytes a character
  EXPECT_EQ(field.text(), "Приві");
  // Lowering the limit trims the text already in the field, from five characters to three.
  field.SetCharacterLimit(3);
  EXPECT_EQ(field.text(), "При");

  Press(CenterOf(box));
  router.TextInput("ї😀x");  // two more fit after one deletion
  EXPECT_EQ(field.text(), "При");
  // Backspace leaves "Пр", two of three characters, so just the "ї" goes in and the rest of the
  // typed text is dropped.
  router.Key(ui::EditKey::Backspace);
  router.TextInput("ї😀x");
  EXPECT_EQ(field.text(), "Прї");
  router.Key(ui::EditKey::Backspace);
  router.Key(ui::EditKey::Backspace);
  EXPECT_EQ(field.text(), "П");

  // A limit of 0 means no limit.
  field.SetCharacterLimit(0);
  router.TextInput("a\nb\tc");  // control characters never enter a one-line field
  EXPECT_EQ(field.text(), "Пabc");
}

TEST_F(InputFieldFixture, FocusEventsAndTypingFollowThePointer) {
  Press(CenterOf(box));
  EXPECT_TRUE(field.isFocused());
  router.TextInput("Ок");
  Press({5, 5});  // outside: takes the focus away
  EXPECT_FALSE(field.isFocused());
  router.TextInput("ignored");
  // Both closing events carry the final text, the end before the deselect, and the text typed
  // after the focus was lost adds no entry.
  EXPECT_EQ(journal, (std::vector<std::string>{"select:", "changed:Ок", "end:Ок", "deselect:Ок"}));
  EXPECT_EQ(label.text(), "Ок");
  EXPECT_FALSE(placeholder.activeSelf());

  // A field that is not interactable does not take the focus; a read-only one takes it but
  // cannot be typed into.
  journal.clear();
  field.SetInteractable(false);
  Press(CenterOf(box));
  EXPECT_FALSE(field.isFocused());
  field.SetInteractable(true);
  field.SetReadOnly(true);
  Press(CenterOf(box));
  router.TextInput("x");
  // The refused press leaves no entry, and the typed x raises no change.
  EXPECT_EQ(journal, (std::vector<std::string>{"select:Ок"}));
}

TEST_F(InputFieldFixture, PasswordShowsBulletsAndIsNeverCopied) {
  field.SetContentType(ui::ContentType::Password);
  field.SetText("пароль");
  EXPECT_EQ(label.text(), "••••••");
  ui::Clipboard::SetText("before");
  Press(CenterOf(box));
  router.Key(ui::EditKey::Copy);
  EXPECT_EQ(ui::Clipboard::GetText(), "before");
  router.Key(ui::EditKey::Paste);
  // Pasting is still allowed in a password field, and the text goes in at the end.
  EXPECT_EQ(field.text(), "парольbefore");
}

TEST_F(InputFieldFixture, InvalidUtf8IsReplacedAndNeverCutInside) {
  field.SetText(std::string("ok\xC3", 3));  // a lead byte without its continuation
  EXPECT_EQ(field.text(), "ok\uFFFD");
  field.SetCharacterLimit(3);
  // Six bytes but three characters, so it just fits the limit; one Backspace then removes all four
  // bytes of the emoji.
  field.SetText("ab\xF0\x9F\x98\x80");
  EXPECT_EQ(field.text(), "ab\xF0\x9F\x98\x80");
  Press(CenterOf(box));
  router.Key(ui::EditKey::Backspace);
  EXPECT_EQ(field.text(), "ab");
}

}  // namespace
