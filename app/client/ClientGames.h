#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ScriptActivity.h"
#include "engine/GameObject.h"
#include "net/NetworkObject.h"

class TablePlayer;

// The games this client can show: the templates of their networked objects (the replicas of
// the server's table and player objects), and the script commands of their moves for the
// scripted mode.
class ClientGames {
 public:
  // Begins a game command on the local player's object with its whole-number arguments: the
  // activity that runs it, or nullptr when it cannot begin (another game's player, say).
  using ScriptCommand = std::function<std::unique_ptr<ScriptActivity>(TablePlayer& localPlayer, const std::vector<int>& arguments)>;
  struct Command {
    std::size_t minArguments = 0;
    std::size_t maxArguments = 0;
    ScriptCommand begin;
    // The lines of --help: "name ARGS" and what it does (a description of several lines indents
  // the ones after the first by 38 spaces).
    std::string usage;
    std::string description;
  };

  void RegisterTemplate(net::AssetId assetId, engine::Template objectTemplate) { templates_[assetId] = std::move(objectTemplate); }
  void RegisterScriptCommand(std::string name, Command command) { commands_[std::move(name)] = std::move(command); }

  const std::map<net::AssetId, engine::Template>& templates() const { return templates_; }
  const Command* FindCommand(const std::string& name) const {
    const auto found = commands_.find(name);
    return found == commands_.end() ? nullptr : &found->second;
  }
  // The help lines of every command, in the layout of ClientOptions::HelpText.
  std::string ScriptHelp() const {
    std::string text;
    for (const auto& [name, command] : commands_) {
      std::string usage = command.usage.empty() ? name : command.usage;
      usage.resize(std::max<std::size_t>(usage.size() + 1, kUsageWidth), ' ');
      text += "                      " + usage + command.description + "\n";
    }
    return text;
  }

 private:
  static constexpr std::size_t kUsageWidth = 16;

  std::map<net::AssetId, engine::Template> templates_;
  std::map<std::string, Command> commands_;
};
