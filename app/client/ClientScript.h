#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ClientGames.h"

// One command of a client script: its word and its arguments.
struct ScriptStep {
  std::string command;
  std::vector<std::string> arguments;

  std::string Text() const;
};

// The scripted client's command list ("sit 0; wait 3; leave"): commands separated by ';', words
// by spaces. Parse checks every command's name and arguments up front, so a typo fails before
// anything connects.
class ClientScript {
 public:
  static std::optional<std::vector<ScriptStep>> Parse(const std::string& text, const ClientGames& games, std::string& error);
  // A whole number argument (a seat, an amount).
  static std::optional<int> IntArgument(const std::string& text);
  // A non-negative number of seconds.
  static std::optional<double> SecondsArgument(const std::string& text);
};
