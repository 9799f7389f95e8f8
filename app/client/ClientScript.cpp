/*
 * Checks a script's text and turns it into steps, without running them. Parse cuts the text at
 * semicolons, splits each part into words and tests the arguments against the built-in table or,
 * for other words, against the bounds the game registered. The first bad part discards the whole
 * script.
 */
#include "ClientScript.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

enum class Argument { None, Int, Seconds, AwaitTarget, Text };

const std::map<std::string, Argument>& BuiltIns() {
  static const std::map<std::string, Argument> commands{
      {"sit", Argument::Int},     {"standup", Argument::None}, {"return", Argument::None}, {"await", Argument::AwaitTarget},
      {"wait", Argument::Seconds}, {"pause", Argument::None},  {"account", Argument::None}, {"leave", Argument::None},
      {"quit", Argument::None},   {"say", Argument::Text},     {"emoji", Argument::Int},
  };
  return commands;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

}  // namespace

// Rebuilt from the words, so a run of spaces in the script comes out as one.
std::string ScriptStep::Text() const {
  std::string text = command;
  for (const std::string& argument : arguments) text += " " + argument;
  return text;
}

std::optional<int> ClientScript::IntArgument(const std::string& text) {
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so a stale ERANGE would reject a good
  // number.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // "12a" fails because parsing stops at 'a', not at the terminator. Empty text stops at the
  // terminator at once and so needs its own test.
  if (text.empty() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<double> ClientScript::SecondsArgument(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan", and turns 1e999 into infinity; isfinite rejects all three.
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

std::optional<std::vector<ScriptStep>> ClientScript::Parse(const std::string& text, const ClientGames& games, std::string& error) {
  std::vector<ScriptStep> steps;
  std::istringstream stream(text);
  for (std::string part; std::getline(stream, part, ';');) {
    std::vector<std::string> words = Words(part);
    // Blank parts are skipped, so a trailing ';' is no error and an empty script gives zero steps.
    if (words.empty()) continue;
    ScriptStep step{words.front(), std::vector<std::string>(words.begin() + 1, words.end())};
    // Built-ins are looked up first, so a game command with the same name would not be reached.
    const auto builtIn = BuiltIns().find(step.command);
    bool valid = true;
    if (builtIn != BuiltIns().end()) {
      switch (builtIn->second) {
        case Argument::None:
          valid = step.arguments.empty();
          break;
        case Argument::Int:
          valid = step.arguments.size() == 1 && IntArgument(step.arguments[0]).has_value();
          break;
        case Argument::Seconds:
          valid = step.arguments.size() == 1 && SecondsArgument(step.arguments[0]).has_value();
          break;
        case Argument::Text:
          valid = !step.arguments.empty();
          break;
        case Argument::AwaitTarget:
          valid = step.arguments.size() == 1 &&
                  (step.arguments[0] == "admitted" || step.arguments[0] == "approved" || step.arguments[0] == "offline");
          break;
      }
    } else if (const ClientGames::Command* command = games.FindCommand(step.command)) {
      valid = step.arguments.size() >= command->minArguments && step.arguments.size() <= command->maxArguments;
      // Game commands take whole numbers only; `valid &&` keeps an earlier failure of the count.
      for (const std::string& argument : step.arguments) valid = valid && IntArgument(argument).has_value();
    } else {
      error = "unknown script command \"" + step.command + "\"";
      return std::nullopt;
    }
    if (!valid) {
      error = "bad arguments in \"" + step.Text() + "\" (see --help)";
      return std::nullopt;
    }
    steps.push_back(std::move(step));
  }
  return steps;
}
