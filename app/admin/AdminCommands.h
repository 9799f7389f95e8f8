#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "AdminSession.h"

// The operator's commands, each run through the backend library as the service:
//   tables list | tables create [options] | users list | users create --email E --password P
//   users credit --email E --amount N | version set-min X.Y | settings starting-balance N
//   credentials issue --name N --out FILE | credentials list | credentials revoke --id ID
// Each answers 0 on success, 1 on a refused or failed request and 2 on a usage error, with
// its result on `out` and its complaint on `err`.
class AdminCommands {
 public:
  AdminCommands(AdminSession& session, std::ostream& out, std::ostream& err) : session_(session), out_(out), err_(err) {}

  int Run(const std::vector<std::string>& words);

  static const char* Usage();

 private:
  using Options = std::map<std::string, std::string>;

  int ListTables();
  int CreateTable(const Options& options);
  int ListUsers();
  int CreateUser(const Options& options);
  int CreditUser(const Options& options);
  int SetMinimumVersion(const std::string& version);
  int SetStartingBalance(const std::string& amount);
  int IssueCredential(const Options& options);
  int ListCredentials();
  int RevokeCredential(const Options& options);

  template <class T>
  bool Succeeded(const tasks::Task<T>& task);
  int UsageError(const std::string& message);

  AdminSession& session_;
  std::ostream& out_;
  std::ostream& err_;
};
