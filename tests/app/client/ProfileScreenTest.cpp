// The main scene's profile as a player uses it, against the real backend on a temporary store.
#include <gtest/gtest.h>

#include "Core/AvatarScriptableObjectSingleton.h"
#include "FirebaseClient/ProfileScreen.h"
#include "ScreensFixture.h"
#include "backend/AccessRules.h"
#include "uikit/SpriteSelector.h"

namespace {

using engine::LogLevel;

// Each test begins with the main scene open for a signed-in player and the stored profile already
// on screen. The tests then act through the client's widgets and check the results through a
// second, service-side backend.
class ProfileScreenTest : public screenstest::ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // The account is made in the same profile that StartClient opens next, so the client finds the
    // session there and goes to the main scene without the sign-in form.
    userId = MakeAccount("anna@example.com", "secret1", "profile");
    StartClient("profile");
    ASSERT_TRUE(WaitForScene(ClientScenes::kOfflineScene));
    // The scene opens before its values arrive. Balance and nickname come from two documents,
    // "readonly" and "editable", so both are awaited; otherwise a test could type into a field
    // that is still to be filled.
    ASSERT_TRUE(PumpUntil([&] { return Label("Balance/Value").text() == "1000" && Field("Nickname").text() == "anna"; }));
  }
  engine::GameObject& Part(const std::string& name) { return Object("MainScene", "Canvas/Body/ProfilePlace/Profile/Content/" + name); }
  ui::Text& Label(const std::string& name) { return *Part(name).GetComponent<ui::Text>(); }
  ui::InputField& Field(const std::string& name) { return *Part(name).GetComponent<ui::InputField>(); }
  ui::Button& SaveButton() { return *Part("Save").GetComponent<ui::Button>(); }
  ProfileScreen& Screen() { return Get<ProfileScreen>("MainScene", "Canvas/Body/ProfilePlace/Profile"); }
  // Both captions of the save button.
  void ExpectSaveState(bool active) {
    EXPECT_EQ(SaveButton().interactable(), active);
    const char* caption = active ? "Зберегти зміни" : "Збережено";
    EXPECT_EQ(Label("Save/Caption").text(), caption);
    EXPECT_EQ(Label("Save/CaptionShadow").text(), caption);
  }
  // Reads through the service backend and not through the client, so a test sees what was really
  // stored and not what the screen believes.
  backend::Document Stored(const std::string& document) {
    return Await(Service()->documents().DocAt("users/" + userId + "/states/" + document).Get()).Result();
  }
  // Stands for a change made outside the client, which the open screen has to pick up by itself.
  void Store(const std::string& document, backend::Map fields) {
    ExpectOk(Service()->documents().DocAt("users/" + userId + "/states/" + document).Update(std::move(fields)));
  }

  std::string userId;
};

TEST_F(ProfileScreenTest, TheSaveButtonIsActiveExactlyWhileTheChoiceDiffersFromWhatIsStored) {
  ExpectSaveState(false);
  EXPECT_EQ(Field("Email").text(), "anna@example.com");
  EXPECT_EQ(Field("UserId").text(), userId);
  // One character is added to the stored "anna", so a single Backspace restores it.
  Fill(Part("Nickname"), "!");
  ExpectSaveState(true);
  Press(ui::EditKey::Backspace);  // back to what is stored
  ExpectSaveState(false);
  Click(Part("Avatar/Next"));
  ExpectSaveState(true);
  Click(Part("Avatar/Previous"));
  ExpectSaveState(false);
  // Ties the client's avatar list to the count the backend's rules use, so that the two cannot
  // drift apart unnoticed.
  ASSERT_EQ(AvatarScriptableObjectSingleton::Instance()->avatars.size(), static_cast<std::size_t>(backend::AccessRules::kAvatarCount));
}

TEST_F(ProfileScreenTest, ASaveWritesOnlyAvatarAndNicknameAndTheStoredValuesComeBack) {
  const backend::Map readonlyBefore = Stored("readonly").fields();
  // Two steps on from avatar 0 give the 2 expected in the stored document below.
  Click(Part("Avatar/Next"));
  Click(Part("Avatar/Next"));
  // Fill types into whatever the field holds, so the old name is cleared first.
  Field("Nickname").SetText("");
  Fill(Part("Nickname"), "Ганна");
  Click(Part("Save"));
  EXPECT_FALSE(SaveButton().interactable());  // not awaited: inactive at once
  ASSERT_TRUE(PumpUntil([&] { return Stored("editable").FieldAs<std::string>("nickname") == "Ганна"; }));
  // The whole map is compared, so a save that wrote one more field would fail here.
  EXPECT_EQ(Stored("editable").fields(), (backend::Map{{"nickname", "Ганна"}, {"avatar", 2}}));
  EXPECT_EQ(Stored("readonly").fields(), readonlyBefore);
  // The new name can be read from the store before the client has heard that its save succeeded,
  // so the caption needs a wait of its own.
  ASSERT_TRUE(PumpUntil([&] { return Label("Save/Caption").text() == "Збережено"; }));
  ExpectSaveState(false);

  // An empty nickname is stored as the empty text (Enter in the field saves too).
  Field("Nickname").SetText("");
  // SetText does not focus the field; the click does, and Enter goes to the focused field.
  Click(Part("Nickname"));
  Press(ui::EditKey::Submit);
  ASSERT_TRUE(PumpUntil([&] { return Stored("editable").FieldAs<std::string>("nickname") == ""; }));
}

TEST_F(ProfileScreenTest, ARefusedSaveIsLoggedAndCanBeRetried) {
  // A modified client without the input's limit: the backend refuses the long nickname.
  Field("Nickname").SetCharacterLimit(0);
  Fill(Part("Nickname"), std::string(25, 'x'));
  // The refusal may come back within the next frame: look before it runs.
  ClickWithoutFrame(Part("Save"));
  EXPECT_FALSE(SaveButton().interactable());
  // After the refusal the field still differs from the stored name, which makes the button active
  // again and allows the retry.
  ASSERT_TRUE(PumpUntil([&] { return SaveButton().interactable(); }));
  EXPECT_TRUE(log.Contains("Profile save failed: ", LogLevel::Error));
  ExpectSaveState(true);
  EXPECT_EQ(Stored("editable").FieldAs<std::string>("nickname"), "anna");
}

TEST_F(ProfileScreenTest, StoredValuesAreShownAsTheyComeIncludingBadOnes) {
  Store("editable", {{"avatar", 99}});  // past the avatars: avatar 0
  // The balance is text where a number belongs. Only its own label shows the error; the two counts
  // from the same document are still displayed.
  Store("readonly", {{"balance", "lots"}, {"gamesPlayedCount", 7}, {"gamesWonCount", 3}, {"activeGame", "table-1"}});
  // Waiting for activeGame shows that this update has reached the screen, so the labels below can
  // be checked without further waits.
  ASSERT_TRUE(PumpUntil([&] { return Screen().LastActiveGameId() == std::optional<std::string>("table-1"); }));
  EXPECT_EQ(Label("Balance/Value").text(), "Помилка");
  EXPECT_EQ(Label("GamesPlayed/Value").text(), "7");
  EXPECT_EQ(Label("GamesWon/Value").text(), "3");
  EXPECT_EQ(Get<uikit::SpriteSelector>("MainScene", "Canvas/Body/ProfilePlace/Profile/Content/Avatar").index(), 0);
  // The screen shows avatar 0 while 99 is stored, yet this fallback must not count as a change
  // made by the player.
  ExpectSaveState(false);
  Store("readonly", {{"activeGame", nullptr}});
  ASSERT_TRUE(PumpUntil([&] { return !Screen().LastActiveGameId().has_value(); }));
}

}  // namespace
