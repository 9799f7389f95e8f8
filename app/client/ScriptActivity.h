#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What one frame of a running script command produced: the lines to print, whether it got any
// further (a printed line counts too; progress restarts the step's time-out), and why it
// failed.
struct ScriptActivityReport {
  std::vector<std::string> lines;
  bool progressed = false;
  std::string failure;
};

// A game's script command once begun: the scripted session updates it once a frame until it
// is over. A command that only sends something is over at its first update.
class ScriptActivity {
 public:
  enum class State { Running, Done, Failed };

  virtual ~ScriptActivity() = default;

  // Acts for one frame; on Failed `report.failure` says why.
  virtual State Update(ScriptActivityReport& report) = 0;

  // Over at once (a command that was sent).
  static std::unique_ptr<ScriptActivity> Done();
  // Over once `done` holds, then prints `report` when there is one.
  static std::unique_ptr<ScriptActivity> Until(std::function<bool()> done, std::function<std::string()> report = nullptr);
};
