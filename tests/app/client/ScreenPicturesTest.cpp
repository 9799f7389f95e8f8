// Renders each of the client's own screens with the software renderer, keeps the frames as PNG
// artifacts under <build>/test-artifacts/screens, and checks the layout a player sees: every
// label, input and button inside the canvas and no two of them overlapping.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Client/ClientTheme.h"
#include "Core/DisconnectReason.h"
#include "Core/StaticLinkingFields.h"
#include "DevToolsScene.h"
#include "ScreensFixture.h"
#include "ui/Sprite.h"

namespace {

using testing::IsEmpty;

// Adds nothing to ScreensTest; it gives the picture tests a suite name of their own.
class ScreenPicturesTest : public screenstest::ScreensTest {};

TEST_F(ScreenPicturesTest, EveryPictureOfTheThemeIsPainted) {
  // No client is started here, so the sprites have to be present from the content that SetUp
  // generates. A missing one loads as null, and the failure message names its path.
  const ClientTheme::Sprites& s = ClientTheme::kSprites;
  for (const char* path : {s.backdrop, s.panel, s.input, s.white, s.circle, s.primaryButton, s.secondaryButton, s.dangerButton,
                           s.accentButton, s.infoButton}) {
    EXPECT_NE(runtime.resources().Load<ui::Sprite>(path), nullptr) << path;
  }
}

TEST_F(ScreenPicturesTest, SignInScreens) {
  StartClient();
  ASSERT_TRUE(WaitForScene(ClientScenes::kSignInScene));
  // The scene can be open while its tabs are still hidden, and a frame drawn then would lack the
  // form.
  ASSERT_TRUE(PumpUntil([&] { return Object("SignIn", "Canvas/Card/Tabs").activeSelf(); }));
  Render("sign-in-registration");
  EXPECT_THAT(LayoutProblems(), IsEmpty());
  // Registration is the page shown at first; the second tab, Tab1, brings up the login page.
  Click(Object("SignIn", "Canvas/Card/Tabs/Strip/Tab1"));
  Render("sign-in-login");
  EXPECT_THAT(LayoutProblems(), IsEmpty());
}

}  // namespace

namespace {

// One continuous walk through the client: every picture depends on the state the steps before it
// left behind, so the order matters.
TEST_F(ScreenPicturesTest, RegistrationErrorProfileVersionGateAndDisconnectPopup) {
  MakeAccount("anna@example.com", "secret1");
  // Has to follow SetUp, which resets this field, and come before the main scene, which shows the
  // popup for it.
  StaticLinkingFields::disconnectReason = DisconnectReason::Inactivity;
  StartClient();
  ASSERT_TRUE(WaitForScene(ClientScenes::kSignInScene));
  ASSERT_TRUE(PumpUntil([&] { return Object("SignIn", "Canvas/Card/Tabs").activeSelf(); }));
  Fill(Object("SignIn", "Canvas/Card/Tabs/Pages/Page0/Form/Email"), "anna@example.com");
  Fill(Object("SignIn", "Canvas/Card/Tabs/Pages/Page0/Form/Password"), "abc");
  Press(ui::EditKey::Submit);
  // Checked right after the one frame that Press runs, with no pumping: the error window must open
  // without waiting for a backend reply.
  ASSERT_TRUE(Object("SignIn", "Canvas/ErrorWindow").activeSelf());
  Render("sign-in-registration-error");
  EXPECT_THAT(LayoutProblems(), IsEmpty());
  // The window covers the tabs that SignInThroughScreen clicks next, so it is closed first.
  Click(Object("SignIn", "Canvas/ErrorWindow/Panel/Buttons/Confirm"));

  SignInThroughScreen("anna@example.com", "secret1");
  ASSERT_TRUE(WaitForScene(ClientScenes::kOfflineScene));
  // The balance label holds a dash until the stored value arrives; waiting keeps the placeholder
  // out of the pictures.
  ASSERT_TRUE(PumpUntil([&] { return Get<ui::Text>("MainScene", "Canvas/Body/ProfilePlace/Profile/Content/Balance/Value").text() != "—"; }));
  ASSERT_TRUE(Object("MainScene", "Canvas/Modals/DisconnectPopup").activeSelf());
  Render("main-disconnect-popup");
  EXPECT_THAT(LayoutProblems(), IsEmpty());
  // Closes the popup so that the next picture and layout check concern the profile beneath it.
  Click(Object("MainScene", "Canvas/Modals/DisconnectPopup/Panel/Buttons/Confirm"));
  Render("main-profile");
  EXPECT_THAT(LayoutProblems(), IsEmpty());
  // Ids are random: the widest one (28 of the widest letters) fits too.
  auto& userId = Get<ui::InputField>("MainScene", "Canvas/Body/ProfilePlace/Profile/Content/UserId");
  const std::string shown = userId.text();
  userId.SetText(std::string(14, 'W') + std::string(14, 'M'));
  EXPECT_THAT(LayoutProblems(), IsEmpty());
  // Puts the real id back, since the scene is drawn once more below.
  userId.SetText(shown);

  // SetUp gave the client version 1.5, so a minimum of 1.6 shuts it out. The document changes
  // while the main scene is open, and the modal must appear without a restart.
  ExpectOk(Service()->documents().DocAt("global/general").Set({{"minClientVersion", "1.6"}}));
  ASSERT_TRUE(PumpUntil([&] { return Object("MainScene", "Canvas/Modals/VersionModal").activeSelf(); }));
  Render("main-version-gate");
  EXPECT_THAT(LayoutProblems(), IsEmpty());
}

}  // namespace

namespace {

TEST_F(ScreenPicturesTest, DeveloperToolsStartAndStopAServerInThisProcess) {
  if (!DevToolsScene::Available()) GTEST_SKIP() << "built without the developer tools";
  // StartClient is not used: the scenes are registered directly with an empty list of games, and
  // the tools scene is loaded without a backend connection.
  ClientScenes::Register(runtime.scenes(), ClientScenes::Settings{ClientGames{}});
  runtime.scenes().LoadScene(DevToolsScene::kName);
  ASSERT_TRUE(WaitForScene(DevToolsScene::kName));
  driver.Step();
  EXPECT_FALSE(Object("DevTools", "Canvas/ServerActive").activeSelf());
  EXPECT_FALSE(Object("DevTools", "Canvas/StopGame").activeSelf());  // no table plays
  runtime.keyboard().Press('r');
  driver.Step();
  Render("developer-tools");
  EXPECT_THAT(LayoutProblems(), IsEmpty());

  // Starting the server must swap the two groups: the start buttons disappear and the
  // active-server part appears. Stopping it below must swap them back.
  Click(Object("DevTools", "Canvas/Connection/StartButtons/StartServer"));
  driver.Step();
  EXPECT_TRUE(Object("DevTools", "Canvas/ServerActive").activeSelf());
  EXPECT_FALSE(Object("DevTools", "Canvas/Connection/StartButtons").activeSelf());
  Render("developer-tools-server");
  Click(Object("DevTools", "Canvas/Connection/StopButton/Stop"));
  driver.Step();
  EXPECT_FALSE(Object("DevTools", "Canvas/ServerActive").activeSelf());
  EXPECT_TRUE(Object("DevTools", "Canvas/Connection/StartButtons").activeSelf());
}

}  // namespace
