/*
 * Reads a command's options in one pass over its words, then looks for required ones that are
 * missing. Mistakes are collected instead of ending the pass, so the operator sees them together.
 * The typed reads add to the same list later, which is why ok() must be asked again after them.
 */
#include "CommandOptions.h"

#include <algorithm>
#include <charconv>

namespace {

// A bare "--" does not count, and neither does "-5", which can therefore be the value of --amount.
bool IsOptionWord(const std::string& word) { return word.size() > 2 && word.rfind("--", 0) == 0; }

}  // namespace

CommandOptions::CommandOptions(std::string command, const std::vector<std::string>& words, std::size_t first,
                               const std::vector<Accepted>& accepted)
    : command_(std::move(command)) {
  for (std::size_t i = first; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!IsOptionWord(word)) {
      errors_.push_back(command_ + ": unexpected word '" + word + "'");
      continue;
    }
    const std::string name = word.substr(2);
    const auto option = std::find_if(accepted.begin(), accepted.end(), [&](const Accepted& a) { return a.name == name; });
    if (option == accepted.end()) {
      errors_.push_back(command_ + " has no option " + word);
      // Its value, if it has one, is not a word of its own.
      if (i + 1 < words.size() && !IsOptionWord(words[i + 1])) ++i;
      continue;
    }
    std::string value;
    if (option->takesValue) {
      if (i + 1 >= words.size() || IsOptionWord(words[i + 1])) {
        errors_.push_back(word + " needs a value");
        continue;
      }
      value = words[++i];
    }
    // emplace leaves the first value in place when a name comes again.
    if (!values_.emplace(name, std::move(value)).second) errors_.push_back(word + " is given more than once");
  }
  for (const Accepted& option : accepted) {
    if (option.required && !values_.contains(option.name)) errors_.push_back(command_ + " needs --" + option.name);
  }
}

std::optional<std::string> CommandOptions::Text(const std::string& name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::int64_t> CommandOptions::Number(const std::string& name, std::int64_t min, std::int64_t max) {
  const auto text = Text(name);
  if (!text) return std::nullopt;
  std::string error;
  const auto value = WholeNumber("--" + name, *text, min, max, error);
  if (!value) errors_.push_back(std::move(error));
  return value;
}

std::optional<std::int64_t> CommandOptions::WholeNumber(const std::string& label, const std::string& text, std::int64_t min, std::int64_t max,
                                                        std::string& error) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // One leading '+' is a sign a person may type; from_chars takes only '-'.
  if (end - begin > 1 && *begin == '+' && begin[1] != '-') ++begin;
  std::int64_t value = 0;
  const auto [stop, result] = std::from_chars(begin, end, value);
  // Form is judged before range: "12x" stops short of the end and is not a whole number, while a
  // run of digits too long for 64 bits is read to its end and falls through to the range error.
  if (begin == end || stop != end || result == std::errc::invalid_argument) {
    error = label + " needs a whole number, not '" + text + "'";
    return std::nullopt;
  }
  if (result == std::errc::result_out_of_range || value < min || value > max) {
    error = label + " " + text + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")";
    return std::nullopt;
  }
  return value;
}
