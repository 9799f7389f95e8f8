/*
 * Tests the gate that compares the running version with a minimum stored in a shared document and
 * opens a modal when the running one is too old. Each test signs in, writes the minimum through
 * the service, builds a gate with its modal and label, and pumps frames until the gate has
 * reacted. The label's own text serves as the format for the message.
 */
#include "FirebaseClient/GlobalGameInfoListener.h"

#include <gtest/gtest.h>

#include "SignedInTest.h"
#include "ui/Text.h"

namespace {

using engine::LogLevel;

class GlobalGameInfoListenerTest : public firebasetest::SignedInTest {
 protected:
  void SetUp() override {
    SignedInTest::SetUp();
    StartConnection();
    SignUp("anna@example.com");
  }

  // A gate with its modal and label, as the main scene holds it; `format` is the label's text.
  GlobalGameInfoListener& MakeGate(const std::string& format = "{0} < {1}") {
    engine::GameObject& object = runtime.scenes().activeScene().CreateRoot("Gate");
    auto& modal = object.CreateChild("Modal").AddComponent<uikit::ModalWindow>();
    modal.Hide();
    auto& label = object.CreateChild("Text").AddComponent<ui::Text>();
    label.SetText(format);
    auto& gate = object.AddComponent<GlobalGameInfoListener>();
    // The component has already been added when the modal and label are assigned; both must be in
    // place before frames are pumped and the document arrives.
    gate.invalidGameVersionModal = &modal;
    gate.invalidGameVersionText = &label;
    return gate;
  }
  void SetMinimum(const backend::Value& minimum) { ExpectOk(Service()->documents().DocAt("global/general").Set({{"minClientVersion", minimum}})); }
  static GameVersion Version(const std::string& text) {
    GameVersion version = GameVersion::Undefined;
    GameVersion::TryParseGameVersion(text, version);
    return version;
  }
};

TEST_F(GlobalGameInfoListenerTest, TheModalShowsOnlyForARunningVersionBelowTheMinimum) {
  struct Case {
    const char* running;
    const char* minimum;
    bool shown;
  };
  // The parts of a version compare as numbers: 1.10 is newer than 1.9 because 10 is above 9.
  // Compared as text the order would flip, and both of those cases would fail.
  const Case cases[] = {
      {"1.5", "1.6", true}, {"1.5", "1.5", false}, {"1.5", "1.4", false}, {"1.10", "1.9", false}, {"1.9", "1.10", true},
      {"0.0", "1.6", false},  // a running version that did not parse is never refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.running) + " vs " + c.minimum);
    StaticLinkingFields::gameVersion = Version(c.running);
    SetMinimum(c.minimum);
    GlobalGameInfoListener& gate = MakeGate();
    // Waits for the minimum itself and not for the modal. Otherwise a case that expects no modal
    // would pass before the document had even been read.
    ASSERT_TRUE(PumpUntil([&] { return gate.MinClientVersion() == Version(c.minimum); }));
    EXPECT_EQ(gate.invalidGameVersionModal->isOn(), c.shown);
    if (c.shown) {
      EXPECT_EQ(gate.invalidGameVersionText->text(), std::string(c.running) + " < " + c.minimum);
    }
    // Removes this gate so that it does not react to the minimum of the next case.
    engine::Destroy(gate.gameObject());
  }
}

TEST_F(GlobalGameInfoListenerTest, AnUnparsableMinimumIsLoggedAndAMissingDocumentChangesNothing) {
  StaticLinkingFields::gameVersion = Version("1.5");
  GlobalGameInfoListener& gate = MakeGate();
  Settle();  // no global/general yet
  EXPECT_EQ(gate.MinClientVersion(), GameVersion::Undefined);
  SetMinimum("1.6");
  ASSERT_TRUE(PumpUntil([&] { return gate.invalidGameVersionModal->isOn(); }));
  SetMinimum("2");
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("Can't parse min client version: 2", LogLevel::Error); }));
  // "2" does not parse, so the earlier 1.6 is dropped and not kept as the last good minimum.
  EXPECT_EQ(gate.MinClientVersion(), GameVersion::Undefined);
  EXPECT_TRUE(gate.invalidGameVersionModal->isOn());  // once shown, the gate never hides it
}

TEST_F(GlobalGameInfoListenerTest, AFormatThatDoesNotFillIsLoggedAndShownAsItIs) {
  StaticLinkingFields::gameVersion = Version("1.5");
  SetMinimum("1.6");
  // Three ways to fail: a brace left open, an index beyond the two arguments 0 and 1, and a format
  // specifier the version text does not accept. The modal opens each time, with the raw text in
  // the label.
  for (const char* format : {"Версія {0} застаріла {", "Версія {2}", "Версія {0:x}"}) {
    SCOPED_TRACE(format);
    GlobalGameInfoListener& gate = MakeGate(format);
    ASSERT_TRUE(PumpUntil([&] { return gate.invalidGameVersionModal->isOn(); }));
    EXPECT_EQ(gate.invalidGameVersionText->text(), format);
    EXPECT_TRUE(log.Contains(std::string("The version message is not a valid format: ") + format, LogLevel::Error));
    engine::Destroy(gate.gameObject());
  }
  // Doubled braces stand for literal ones, so the first part gives an opening brace, 1.5 and a
  // closing brace, and {1} then becomes 1.6.
  GlobalGameInfoListener& escaped = MakeGate("{{{0}}} → {1}");
  ASSERT_TRUE(PumpUntil([&] { return escaped.invalidGameVersionModal->isOn(); }));
  EXPECT_EQ(escaped.invalidGameVersionText->text(), "{1.5} → 1.6");
}

}  // namespace
