/*
 * Assembles the networked objects of the game in code and ties each builder to its asset id. Both
 * table builders go through BuildTable, which also hands the table a pointer to BuildPlayer, so
 * the table itself creates its players later on. Register and ForEachTemplate publish the same ids
 * and builders to different receivers. The two validators hold no state and answer with the first
 * reason they find.
 */
#include "Networking/Poker/PokerGame.h"

#include "Chat/ChatManager.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "Networking/TablesManager.h"
#include "net/MatchInterest.h"

namespace {

// A turn-based game: a change goes out at the end of the frame that made it, so that a move is
// seen one frame after it is made rather than after a fixed interval.
constexpr double kSendInterval = 0.0;

void BuildTable(engine::GameObject& root, const char* name, net::AssetId assetId) {
  root.SetName(name);
  root.AddComponent<net::NetworkObject>(assetId);
  root.AddComponent<net::MatchInterest>();
  PokerTableController::TemplateSettings settings;
  // The table instantiates this template for each user who sits down; without it
  // CreateTableUserPlayer logs an error and returns null.
  settings.playerTemplate = &PokerGame::BuildPlayer;
  auto& table = root.AddComponent<PokerTableController>();
  table.syncInterval = kSendInterval;
  table.ApplyTemplate(settings);
  // Class object 1: the table's chat.
  root.AddComponent<ChatManager>().syncInterval = kSendInterval;
}

}  // namespace

void PokerGame::BuildPoker36Table(engine::GameObject& root) { BuildTable(root, "Poker36Table", kPoker36TableAsset); }

void PokerGame::BuildPoker21Table(engine::GameObject& root) { BuildTable(root, "Poker21Table", kPoker21TableAsset); }

void PokerGame::BuildPlayer(engine::GameObject& root) {
  root.SetName("PokerPlayer");
  root.AddComponent<net::NetworkObject>(kPlayerAsset);
  root.AddComponent<net::MatchInterest>();
  auto& player = root.AddComponent<PokerTablePlayer>();
  auto& data = root.AddComponent<PokerTablePlayerData>();
  player.syncInterval = kSendInterval;
  data.syncInterval = kSendInterval;
  data.syncMode = net::SyncMode::Owner;
  // The two components refer to each other. The table destroys a new player object whose data is
  // null, and the deal passes over such a player, so this link has to exist before the object is
  // used.
  player.data = &data;
  data.player = &player;
}

void PokerGame::Register(TablesManager& tablesManager) {
  tablesManager.RegisterTableTemplate(TableGameMode::Poker36, kPoker36TableAsset, &BuildPoker36Table);
  tablesManager.RegisterTableTemplate(TableGameMode::Poker21, kPoker21TableAsset, &BuildPoker21Table);
}

void PokerGame::ForEachTemplate(const std::function<void(net::AssetId, engine::Template)>& visit) {
  visit(kPoker36TableAsset, &BuildPoker36Table);
  visit(kPoker21TableAsset, &BuildPoker21Table);
  // Visited here but absent from Register: the tables manager opens tables only, while players
  // come from the table's own playerTemplate.
  visit(kPlayerAsset, &BuildPlayer);
}

std::optional<std::string> PokerGame::ValidateTableSetup(const PokerTableSetup& record) {
  if (record.Mode != TableGameMode::Poker36 && record.Mode != TableGameMode::Poker21) {
    return "game mode " + ToString(record.Mode) + " is not a swara game";
  }
  return ValidateGameSettings(record.Blind, record.MinBuyIn, record.MaxBuyIn, record.Commission, record.MaxPlayers);
}

std::optional<std::string> PokerGame::ValidateGameSettings(int blind, int minBuyIn, int maxBuyIn, int commission, int seats) {
  if (blind < 1) return "blind " + std::to_string(blind) + " is below 1";
  // The settlement takes sum * commission / 10000, so 250 takes 25 chips from a pot of 1000 and
  // 10000 takes the whole pot.
  if (commission < 0 || commission > 10000) return "commission " + std::to_string(commission) + " is outside 0..10000";
  if (minBuyIn > maxBuyIn) return "minimum buy-in " + std::to_string(minBuyIn) + " is above the maximum " + std::to_string(maxBuyIn);
  if (seats < 2) return std::to_string(seats) + " seats are fewer than two";
  return std::nullopt;
}
