/*
 * Adds up measurements and carries them between processes as text. ToLines writes one line per
 * figure and AddLine reads one back, so the two must agree on word order. AddLine merges
 * histograms and sums events but overwrites the games and retried counts, so each worker's lines
 * belong in a fresh report, and Merge then combines the reports.
 */
#include "WorkerReport.h"

#include <sstream>

void WorkerReport::Merge(const WorkerReport& other) {
  // Servers known only to the other report start from zero here; extra ones on this side stay
  // unchanged.
  if (servers.size() < other.servers.size()) servers.resize(other.servers.size());
  for (std::size_t s = 0; s < other.servers.size(); ++s) {
    servers[s].allMoves.Merge(other.servers[s].allMoves);
    for (const auto& [kind, histogram] : other.servers[s].byMove) servers[s].byMove[kind].Merge(histogram);
    servers[s].games += other.servers[s].games;
  }
  passes.Merge(other.passes);
  fullPasses.Merge(other.fullPasses);
  frames.Merge(other.frames);
  retried += other.retried;
  for (const auto& [name, count] : other.events) events[name] += count;
}

std::vector<std::string> WorkerReport::ToLines() const {
  std::vector<std::string> lines;
  for (std::size_t s = 0; s < servers.size(); ++s) {
    lines.push_back("report games " + std::to_string(s) + " " + std::to_string(servers[s].games));
    // The -1 stands where a move kind would be and marks the histogram of all moves.
    lines.push_back("report moves " + std::to_string(s) + " -1 " + servers[s].allMoves.ToText());
    for (const auto& [kind, histogram] : servers[s].byMove) {
      lines.push_back("report moves " + std::to_string(s) + " " + std::to_string(kind) + " " + histogram.ToText());
    }
  }
  lines.push_back("report passes all " + passes.ToText());
  lines.push_back("report passes full " + fullPasses.ToText());
  lines.push_back("report passes frames " + frames.ToText());
  lines.push_back("report retried " + std::to_string(retried));
  // The count comes before the name, so the name can be read back as the rest of the line, spaces
  // included.
  for (const auto& [name, count] : events) lines.push_back("report event " + std::to_string(count) + " " + name);
  lines.push_back("report end");
  return lines;
}

bool WorkerReport::AddLine(const std::string& line) {
  std::istringstream words(line);
  std::string report;
  std::string kind;
  if (!(words >> report >> kind) || report != "report") return false;
  // Takes everything left on the line after skipping leading blanks, for histogram texts and event
  // names that may hold several words.
  const auto rest = [&words] {
    std::string text;
    std::getline(words >> std::ws, text);
    return text;
  };
  if (kind == "games" || kind == "moves") {
    std::size_t server = 0;
    // The bound keeps a garbled index from growing the vector enormously. Within it servers may
    // come in any order: index 2 on an empty report makes three entries.
    if (!(words >> server) || server > 10'000) return false;
    if (servers.size() <= server) servers.resize(server + 1);
    if (kind == "games") return static_cast<bool>(words >> servers[server].games);
    // A negative kind selects allMoves below, any other its own entry in byMove, created when
    // first seen.
    int move = 0;
    if (!(words >> move)) return false;
    const auto histogram = LatencyHistogram::FromText(rest());
    if (!histogram) return false;
    (move < 0 ? servers[server].allMoves : servers[server].byMove[move]).Merge(*histogram);
    return true;
  }
  if (kind == "passes") {
    // "full" and "frames" pick their own histograms; any other word, "all" included, goes to
    // passes.
    std::string which;
    words >> which;
    const auto histogram = LatencyHistogram::FromText(rest());
    if (!histogram) return false;
    (which == "full" ? fullPasses : which == "frames" ? frames : passes).Merge(*histogram);
    return true;
  }
  if (kind == "retried") return static_cast<bool>(words >> retried);
  if (kind == "event") {
    long count = 0;
    if (!(words >> count)) return false;
    // Lines with the same name add up.
    events[rest()] += count;
    return true;
  }
  // The end line carries no figures and is accepted as it is; an unknown kind is refused.
  return kind == "end";
}
