#pragma once

#include <optional>
#include <string>

#include "backend/BackendCallerOptions.h"

// The command line of seka-client.
struct ClientOptions {
  backend::BackendCallerOptions backend;  // the service; a client never opens a store
  // Where the sign-in is kept: --profile, else var/profiles/EMAIL with --email (each user his
  // own), else var/profile (the window's sign-in). See DefaultProfile.
  std::string profileDirectory;
  bool headless = false;
  long frames = 0;  // 0: run until the window closes or a signal arrives
  double fps = 60;
  bool devTools = false;  // open the developer tools' scene (development builds only)

  // Scripted mode (any of these): sign in, join the table, run the script (see HelpText).
  std::string email;
  std::string password;
  std::string tableId;
  std::string script;
  double stepTimeout = 20;  // seconds a script step may wait

  bool scripted() const { return !email.empty() || !tableId.empty() || !script.empty(); }

  // The sign-in folder of a client given no --profile: one per e-mail, so that two scripted
  // players never share (or take over) a sign-in.
  static std::string DefaultProfile(const std::string& email);

  // `gameCommands`: the help lines of the games' script commands (ClientGames::ScriptHelp).
  static std::string HelpText(const std::string& gameCommands);
  // Parses argv; on a bad option, `message` says why and nothing is returned. `exitNow` is set
  // for --help and --version, whose text is in `message` too (printed to stdout by the caller).
  static std::optional<ClientOptions> Parse(int argc, char** argv, std::string& message, bool& exitNow,
                                            const std::string& gameCommands = {});
};
