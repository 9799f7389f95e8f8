/*
 * Pins the starting values, storage and reset of three small holders of state: a copyable record
 * about a user, the arguments of a connection, and a group of static fields. The user record is
 * tested on local objects alone. The shared connection pointer and the static fields outlive a
 * single test, so the tests that write them put them back before they end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "Core/AuthenticationData.h"
#include "Core/ClientConnectionArgs.h"
#include "Core/StaticLinkingFields.h"

TEST(AuthenticationData, DefaultsToEmptyAndZero) {
  const AuthenticationData data;
  EXPECT_EQ(data.userId, "");
  EXPECT_EQ(data.nickname, "");
  EXPECT_EQ(data.avatarIndex, 0);
  EXPECT_EQ(data.initialBalance, 0);
  EXPECT_FALSE(data.isBanned);
  EXPECT_FALSE(data.isChatBlocked);
}

TEST(AuthenticationData, HoldsTheSixFields) {
  AuthenticationData data;
  data.userId = "uid-1";
  data.nickname = "Петро";
  data.avatarIndex = 3;
  data.initialBalance = 5000;
  data.isBanned = true;
  data.isChatBlocked = true;
  const AuthenticationData copy = data;
  EXPECT_EQ(copy, data);
  // Compared with the literal itself, so the Cyrillic text is checked on its own and not just
  // through the record's equality.
  EXPECT_EQ(copy.nickname, "Петро");
}

TEST(ClientConnectionArgs, CurrentIsNullUntilTheLobbySetsIt) {
  // Ties the static member to shared ownership at compile time: a raw or unique pointer here would
  // stop the build.
  static_assert(std::is_same_v<decltype(ClientConnectionArgs::current), std::shared_ptr<ClientConnectionArgs>>);
  EXPECT_EQ(ClientConnectionArgs::current, nullptr);
  // 65535 is the largest value a 16-bit port can hold, so a narrower or signed 16-bit field would
  // fail the check below.
  ClientConnectionArgs::current = std::make_shared<ClientConnectionArgs>("table-7", "10.0.0.5", std::uint16_t{65535});
  ASSERT_NE(ClientConnectionArgs::current, nullptr);
  EXPECT_EQ(ClientConnectionArgs::current->tableId, "table-7");
  EXPECT_EQ(ClientConnectionArgs::current->serverIp, "10.0.0.5");
  EXPECT_EQ(ClientConnectionArgs::current->serverPort, 65535);
  // The pointer is static, so leaving it set would break the null check above if the tests were
  // repeated in one process.
  ClientConnectionArgs::current = nullptr;
}

TEST(ClientConnectionArgs, TheConstructorStoresTheThreeValues) {
  const ClientConnectionArgs args("abc", "127.0.0.1", 7777);
  EXPECT_EQ(args.tableId, "abc");
  EXPECT_EQ(args.serverIp, "127.0.0.1");
  EXPECT_EQ(args.serverPort, 7777);
}

// Nothing is written first, so this holds only while the fields are untouched or have been reset
// earlier in the same process.
TEST(StaticLinkingFields, StartAtTheirZeroValues) {
  EXPECT_FALSE(StaticLinkingFields::networkingWasLoadedAtLeastOnce);
  EXPECT_FALSE(StaticLinkingFields::connectionWasSuccessful);
  EXPECT_FALSE(StaticLinkingFields::disconnectReasonIsOnScreen);
  EXPECT_EQ(StaticLinkingFields::disconnectReason, DisconnectReason::Silent);
  EXPECT_EQ(StaticLinkingFields::gameVersion, GameVersion::Undefined);
}

TEST(StaticLinkingFields, KeepWhatIsWrittenUntilReset) {
  StaticLinkingFields::networkingWasLoadedAtLeastOnce = true;
  StaticLinkingFields::connectionWasSuccessful = true;
  StaticLinkingFields::disconnectReasonIsOnScreen = true;
  StaticLinkingFields::disconnectReason = DisconnectReason::ManualDisconnect;
  GameVersion version = GameVersion::Undefined;
  ASSERT_TRUE(GameVersion::TryParseGameVersion("1.3", version));
  StaticLinkingFields::gameVersion = version;

  EXPECT_EQ(StaticLinkingFields::disconnectReason, DisconnectReason::ManualDisconnect);
  EXPECT_EQ(StaticLinkingFields::gameVersion.ToString(), "1.3");

  StaticLinkingFields::ResetToInitialValues();
  EXPECT_FALSE(StaticLinkingFields::networkingWasLoadedAtLeastOnce);
  EXPECT_FALSE(StaticLinkingFields::connectionWasSuccessful);
  EXPECT_FALSE(StaticLinkingFields::disconnectReasonIsOnScreen);
  EXPECT_EQ(StaticLinkingFields::disconnectReason, DisconnectReason::Silent);
  EXPECT_EQ(StaticLinkingFields::gameVersion, GameVersion::Undefined);
}
