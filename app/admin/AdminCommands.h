#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "AdminSession.h"
#include "CommandOptions.h"

namespace backend {
class Document;
}

// The operator's commands, each run through the backend library as the service (see Usage):
// tables (and their assignment to table servers), users, their matches, the minimum version,
// the starting balance and service credentials. Lists begin with a header line; every command that changes something says what it changed. Each answers 0 on
// success, 1 on a refused or failed request and 2 on a usage error (one line per mistake), with
// its result on `out` and its complaints on `err`.
class AdminCommands {
 public:
  AdminCommands(AdminSession& session, std::ostream& out, std::ostream& err) : session_(session), out_(out), err_(err) {}

  int Run(const std::vector<std::string>& words);

  static const char* Usage();

 private:
  // One command: the options it takes, whether one plain value follows its words, and its work.
  struct Command {
    const char* words;
    std::vector<CommandOptions::Accepted> options;
    bool takesValue;
    int (AdminCommands::*run)(CommandOptions& options, const std::string& value);
  };
  static const std::vector<Command>& Commands();

  int ListTables(CommandOptions& options, const std::string& value);
  int CreateTable(CommandOptions& options, const std::string& value);
  int AssignTables(CommandOptions& options, const std::string& value);
  int ListUsers(CommandOptions& options, const std::string& value);
  int ShowUser(CommandOptions& options, const std::string& value);
  int CreateUser(CommandOptions& options, const std::string& value);
  int CreditUser(CommandOptions& options, const std::string& value);
  int ListMatches(CommandOptions& options, const std::string& value);
  int SetMinimumVersion(CommandOptions& options, const std::string& value);
  int SetStartingBalance(CommandOptions& options, const std::string& value);
  int IssueCredential(CommandOptions& options, const std::string& value);
  int ListCredentials(CommandOptions& options, const std::string& value);
  int RevokeCredential(CommandOptions& options, const std::string& value);

  // The user named by an e-mail (with an '@') or a user id; nothing, with the complaint
  // printed, when there is none.
  std::optional<backend::AccountInfo> FindUser(const std::string& emailOrId);
  // A user's state document ("readonly" or "editable"), or nothing with the complaint printed.
  std::optional<backend::Document> ReadState(const std::string& userId, const std::string& state);

  template <class T>
  bool Succeeded(const tasks::Task<T>& task);
  int UsageError(const std::string& message);
  int UsageErrors(const CommandOptions& options);

  AdminSession& session_;
  std::ostream& out_;
  std::ostream& err_;
};
