#pragma once

#include <any>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "Core/TableGameMode.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "engine/GameObject.h"
#include "net/NetworkObject.h"

// One game a table server can host: the template of its table object, the templates of every
// other networked object it spawns (its players), and how its own settings are read from the
// stored table record.
struct HostedGame {
  net::AssetId tableAssetId = 0;
  engine::Template tableTemplate;
  std::vector<std::pair<net::AssetId, engine::Template>> otherTemplates;
  // The game's part of the table settings (TableSettings::gameSettings); by default the
  // stored record itself.
  std::function<std::any(const PokerTableSetup&)> gameSettings = [](const PokerTableSetup& record) { return std::any(record); };
};

// The games of one server, by game mode. A table whose mode has no game here is not opened.
class HostedGames {
 public:
  void Register(TableGameMode mode, HostedGame game) { games_[mode] = std::move(game); }
  const HostedGame* Find(TableGameMode mode) const {
    const auto found = games_.find(mode);
    return found == games_.end() ? nullptr : &found->second;
  }
  const std::map<TableGameMode, HostedGame>& all() const { return games_; }

 private:
  std::map<TableGameMode, HostedGame> games_;
};
