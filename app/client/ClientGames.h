#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "net/NetworkObject.h"

class TablePlayer;

// The games this client can show: the templates of their networked objects (the replicas of
// the server's table and player objects), and the script commands of their moves for the
// scripted mode.
class ClientGames {
 public:
  // Sends a move from the local player, with the command's whole-number arguments.
  using ScriptCommand = std::function<bool(TablePlayer& localPlayer, const std::vector<int>& arguments)>;
  struct Command {
    std::size_t argumentCount = 0;
    ScriptCommand send;
  };

  void RegisterTemplate(net::AssetId assetId, engine::Template objectTemplate) { templates_[assetId] = std::move(objectTemplate); }
  void RegisterScriptCommand(std::string name, std::size_t argumentCount, ScriptCommand send) {
    commands_[std::move(name)] = Command{argumentCount, std::move(send)};
  }

  const std::map<net::AssetId, engine::Template>& templates() const { return templates_; }
  const Command* FindCommand(const std::string& name) const {
    const auto found = commands_.find(name);
    return found == commands_.end() ? nullptr : &found->second;
  }

 private:
  std::map<net::AssetId, engine::Template> templates_;
  std::map<std::string, Command> commands_;
};
