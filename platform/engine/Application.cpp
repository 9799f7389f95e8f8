/*
 * Answers the static application calls from the state held by the current runtime, so nothing is
 * stored here. Opening a URL first passes the http(s) check, then goes to the opener set in that
 * state or, with none set, to a newly spawned desktop process. Quitting only sets a flag, which
 * the frame loop reads between frames.
 */
#include "engine/Application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "engine/Log.h"
#include "engine/Runtime.h"

extern char** environ;

namespace engine {

namespace {

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Starts the desktop's URL opener with the URL as its only argument; no shell is involved.
bool SpawnOpener(const std::string& url) {
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  // The opener (and a browser it starts) gets none of our descriptors: a connection it held
  // would stay open after the game closed it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  // Waiting on a detached thread reaps the child when it exits, so it leaves no zombie and the
  // caller is not held up. The result therefore tells only that the process was started, not that
  // it opened the URL.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace

const std::string& Application::version() { return Runtime::Current().application().version(); }

void Application::Quit() { Runtime::Current().application().RequestQuit(); }

bool Application::isQuitting() { return Runtime::Current().application().quitRequested(); }

int Application::targetFrameRate() { return Runtime::Current().application().targetFrameRate(); }

void Application::SetTargetFrameRate(int framesPerSecond) { Runtime::Current().application().SetTargetFrameRate(framesPerSecond); }

bool Application::IsOpenableUrl(const std::string& url) {
  std::size_t schemeLength = 0;
  if (StartsWithNoCase(url, "https://")) {
    schemeLength = 8;
  } else if (StartsWithNoCase(url, "http://")) {
    schemeLength = 7;
  } else {
    return false;
  }
  if (url.size() == schemeLength || url[schemeLength] == '/') return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed, and would be
    // refused as control characters.
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
}

bool Application::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    Log::Warning("Refused to open a URL that is not http(s): " + url);
    return false;
  }
  const auto& opener = Runtime::Current().application().urlOpener();
  return opener ? opener(url) : SpawnOpener(url);
}

}  // namespace engine
