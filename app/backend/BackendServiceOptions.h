#pragma once

#include <optional>
#include <string>

#include "backend/service/ServiceSettings.h"

// The command line of seka-backend over an optional JSON configuration file.
struct BackendServiceOptions {
  enum class Action { Serve, Create, IssueCredential };

  std::string storeFile;    // the embedded SQLite store
  std::string databaseUrl;  // a PostgreSQL connection string in its place (never logged: it may hold a password)
  Action action = Action::Serve;
  // Serve reads only and refuse writes (also chosen when the store cannot be written).
  bool readOnly = false;
  std::string credentialName;  // --issue-credential NAME
  std::string credentialFile;  // written with mode 0600
  backend::service::ServiceSettings settings;

  static std::string HelpText();
  // On a bad option `message` says why and nothing is returned; for --help the text is in
  // `message` and `exitNow` is set.
  static std::optional<BackendServiceOptions> Parse(int argc, char** argv, std::string& message, bool& exitNow);
  // Applies a JSON configuration (the format of HelpText) onto `options`.
  static bool ApplyConfig(const std::string& jsonText, BackendServiceOptions& options, std::string& error);
};
