/*
 * Loads an offline scene once per disconnect reason and checks what its popup shows. The reason
 * travels through static fields: the test writes it, the popup reads it while the scene starts,
 * and showing it sets the reason back to Silent and marks it as on screen. Because those fields
 * outlive a scene and a runtime, the fixture resets them before and after each test.
 */
#include "Client/DisconnectReasonPopup.h"

#include <gtest/gtest.h>

#include <string>

#include "Core/StaticLinkingFields.h"
#include "engine/Drivers.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace {

// An offline scene whose popup carries each reason's name as its text.
class DisconnectReasonPopupTest : public testing::Test {
 protected:
  DisconnectReasonPopupTest() {
    StaticLinkingFields::ResetToInitialValues();
    // The builder runs on a scene load, so each visit gets a newly wired popup. The message
    // strings must match GetName letter for letter, since the test compares the shown text with
    // that name.
    runtime.scenes().Register("Offline", [](engine::Scene& scene) {
      engine::GameObject& root = scene.CreateRoot("Popup");
      auto& window = root.CreateChild("Window").AddComponent<uikit::ModalWindow>();
      auto& popup = root.AddComponent<DisconnectReasonPopup>();
      popup.modalWindow = &window;
      popup.reasonText = &root.CreateChild("Text").AddComponent<ui::Text>();
      popup.unknownReasonMessage = "Unknown";
      popup.pendingConnectionDoesNotExistMessage = "PendingConnectionDoesNotExist";
      popup.tableNotFoundMessage = "TableNotFound";
      popup.tableIsFullMessage = "TableIsFull";
      popup.dublicateUserMessage = "DublicateUser";
      popup.tableRequirementsNotSatisfiedMessage = "TableRequirementsNotSatisfied";
      popup.tableTerminatedMessage = "TableTerminated";
      popup.inactivityMessage = "Inactivity";
      popup.internalErrorMessage = "InternalError";
      popup.invalidCredentialsMessage = "InvalidCredentials";
      popup.bannedMessage = "Banned";
      popup.clientRejectMessage = "ClientReject";
    });
  }
  ~DisconnectReasonPopupTest() override { StaticLinkingFields::ResetToInitialValues(); }

  // The step lets the loaded scene start before the popup is looked up. Use the reference from the
  // latest visit, as it belongs to the scene loaded by that call.
  DisconnectReasonPopup& Visit() {
    runtime.scenes().LoadScene("Offline");
    driver.Step();
    return *runtime.scenes().activeScene().FindComponent<DisconnectReasonPopup>();
  }

  engine::Runtime runtime;
  engine::ManualDriver driver{runtime};
};

TEST_F(DisconnectReasonPopupTest, EachReasonShowsItsTextOnceAndTheLeavingOnesShowNothing) {
  // The range runs past the named reasons on purpose: 3 to 13 have their own text, and other
  // values that are not silent or manual, such as 15, fall back to "Unknown".
  for (int value = 0; value <= 15; ++value) {
    SCOPED_TRACE(value);
    const auto reason = static_cast<DisconnectReason>(value);
    StaticLinkingFields::disconnectReason = reason;
    // Cleared for each value so that a flag seen after the visit was set by that visit and not
    // left by an earlier one.
    StaticLinkingFields::disconnectReasonIsOnScreen = false;
    DisconnectReasonPopup& popup = Visit();
    if (reason == DisconnectReason::Silent || reason == DisconnectReason::ManualDisconnect) {
      EXPECT_FALSE(popup.modalWindow->isOn());
      EXPECT_FALSE(StaticLinkingFields::disconnectReasonIsOnScreen);
      EXPECT_EQ(StaticLinkingFields::disconnectReason, reason);  // left as it was
      continue;
    }
    const std::string expected = value >= 3 && value <= 13 ? std::string(GetName(reason)) : "Unknown";
    EXPECT_TRUE(popup.modalWindow->isOn());
    EXPECT_EQ(popup.reasonText->text(), expected);
    EXPECT_TRUE(StaticLinkingFields::disconnectReasonIsOnScreen);
    EXPECT_EQ(StaticLinkingFields::disconnectReason, DisconnectReason::Silent);

    popup.Hide();
    EXPECT_FALSE(popup.modalWindow->isOn());
    EXPECT_FALSE(StaticLinkingFields::disconnectReasonIsOnScreen);
    EXPECT_FALSE(Visit().modalWindow->isOn());  // consumed: the next visit shows nothing
  }
}

}  // namespace
