#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The options after a command's words ("--name value" and bare "--flag"), read against the
// options that command takes. Every mistake gets its own error: a stray word, an option the
// command does not take, an option given twice, a value missing, a required option missing, and
// (through the typed reads) a value that is not a whole number or is out of range.
class CommandOptions {
 public:
  struct Accepted {
    std::string name;  // without the leading "--"
    bool takesValue = true;
    bool required = false;
  };

  // `command` names the command in the errors ("users credit").
  CommandOptions(std::string command, const std::vector<std::string>& words, std::size_t first, const std::vector<Accepted>& accepted);

  bool Has(const std::string& name) const { return values_.contains(name); }
  // The value given, or nothing when the option is absent.
  std::optional<std::string> Text(const std::string& name) const;
  // The value as a whole number from `min` to `max`; nothing (with an error noted) when it is
  // given but is not one, and nothing without an error when it is absent.
  std::optional<std::int64_t> Number(const std::string& name, std::int64_t min, std::int64_t max);
  // `text` as a whole number from `min` to `max`; otherwise nothing, and `error` says which of
  // the two it is not, naming the value as `label`.
  static std::optional<std::int64_t> WholeNumber(const std::string& label, const std::string& text, std::int64_t min, std::int64_t max,
                                                 std::string& error);
  // A mistake the command finds itself.
  void Fail(std::string message) { errors_.push_back(std::move(message)); }

  bool ok() const { return errors_.empty(); }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::string command_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> errors_;
};
