/*
 * Carries a plan from the coordinator to a worker as a text file: one settings line, then a line
 * for each server, then one for each player. Write and Read must name the fields in the same
 * order, since only their position tells them apart. Servers come first because Read checks a
 * player's server index against the servers already read.
 */
#include "LoadPlan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

std::string LoadPlan::Write(const std::string& file) const {
  std::ostringstream text;
  // Seventeen significant digits bring a double such as 0.1 back exactly.
  text.precision(17);
  text << "settings " << buyIn << ' ' << joinBatch << ' ' << seed << ' ' << (soak ? 1 : 0) << ' ' << leaveRate << ' ' << dropRate << ' ' << thinkTime << ' ' << (idleFirst ? 1 : 0) << '\n';
  for (const Server& server : servers) text << "server " << server.port << ' ' << server.cert << '\n';
  for (const Player& player : players) {
    text << "player " << player.server << ' ' << player.table << ' ' << player.tableId << ' ' << player.seat << ' ' << player.seed << ' '
         << player.idToken << '\n';
  }
  const std::string content = text.str();
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot write " + file;
  std::size_t written = 0;
  // A single write may take less than it was given, so the loop goes on after the part already
  // written. An error or a zero ends it, and the length check below turns that into the error
  // text.
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return written == content.size() ? std::string() : "cannot write " + file;
}

std::optional<LoadPlan> LoadPlan::Read(const std::string& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file;
    return std::nullopt;
  }
  LoadPlan plan;
  bool settings = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // Words are split at whitespace, so a cert or a token must be non-empty and hold no blanks.
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    // Stays false for an unknown kind and for an empty line, so either one ends the read.
    bool read = false;
    if (kind == "settings") {
      int soak = 0;
      int idleFirst = 0;
      read = static_cast<bool>(words >> plan.buyIn >> plan.joinBatch >> plan.seed >> soak >> plan.leaveRate >> plan.dropRate >> plan.thinkTime >>
                               idleFirst);
      plan.soak = soak != 0;
      plan.idleFirst = idleFirst != 0;
      settings = read;
    } else if (kind == "server") {
      Server server;
      read = static_cast<bool>(words >> server.port >> server.cert);
      plan.servers.push_back(std::move(server));
    } else if (kind == "player") {
      Player player;
      read = static_cast<bool>(words >> player.server >> player.table >> player.tableId >> player.seat >> player.seed >> player.idToken) &&
             player.server < plan.servers.size();
      plan.players.push_back(std::move(player));
    }
    if (!read) {
      error = file + ":" + std::to_string(number) + ": not a line of a plan";
      return std::nullopt;
    }
  }
  if (!settings) {
    error = file + " holds no settings";
    return std::nullopt;
  }
  return plan;
}
