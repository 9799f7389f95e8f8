#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Core/TableGameMode.h"
#include "engine/GameObject.h"
#include "net/NetworkObject.h"

class PokerTableSetup;
class TablesManager;

// The swara game as a table server hosts it and a client replicates it: the templates of its
// networked objects with their asset ids, their registration, and the test of a stored table
// record before a table is opened from it.
//
// Server:
//   PokerGame::Register(tablesManager);                               // both game modes
//   PokerGame::ForEachTemplate([&](net::AssetId id, engine::Template t) { networkManager.RegisterTemplate(id, t); });
//   if (auto reason = PokerGame::ValidateTableSetup(record)) mark the table Failed, log *reason;
//   settings.gameSettings = record;                                   // the PokerTableSetup itself
//   tablesManager.CreateTable(settings);
// Client: the same ForEachTemplate registration, for the replicas.
class PokerGame {
 public:
  PokerGame() = delete;

  static constexpr net::AssetId kPoker36TableAsset = 301;
  static constexpr net::AssetId kPoker21TableAsset = 302;
  static constexpr net::AssetId kPlayerAsset = 303;

  // The table objects of the two modes (identity, match interest, the table with its template
  // settings, the chat) and the player object (identity, match interest, the player and his hand data,
  // the latter synchronized to the owner only).
  static void BuildPoker36Table(engine::GameObject& root);
  static void BuildPoker21Table(engine::GameObject& root);
  static void BuildPlayer(engine::GameObject& root);

  // Registers both table templates with the tables manager.
  static void Register(TablesManager& tablesManager);
  // Every template with its asset id, for a network manager or client.
  static void ForEachTemplate(const std::function<void(net::AssetId, engine::Template)>& visit);

  // Why a table with this record cannot be opened: a blind below 1, a commission outside
  // 0..10000, a minimum buy-in above the maximum, fewer than two seats, or a mode that is not
  // a swara game; nullopt when it can.
  static std::optional<std::string> ValidateTableSetup(const PokerTableSetup& record);
  // The game's part of the same test.
  static std::optional<std::string> ValidateGameSettings(int blind, int minBuyIn, int maxBuyIn, int commission, int seats);
};
