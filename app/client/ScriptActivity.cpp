/*
 * Builds ready-made activities for script commands: both factories return the same polled class,
 * which ends at the first update where its condition holds.
 */
#include "ScriptActivity.h"

namespace {

class WaitActivity final : public ScriptActivity {
 public:
  WaitActivity(std::function<bool()> done, std::function<std::string()> report) : done_(std::move(done)), report_(std::move(report)) {}

  State Update(ScriptActivityReport& report) override {
    // An empty condition counts as met, so Done() ends at its first update and prints nothing.
    if (done_ && !done_()) return State::Running;
    if (report_) report.lines.push_back(report_());
    return State::Done;
  }

 private:
  std::function<bool()> done_;
  std::function<std::string()> report_;
};

}  // namespace

std::unique_ptr<ScriptActivity> ScriptActivity::Done() { return std::make_unique<WaitActivity>(nullptr, nullptr); }

std::unique_ptr<ScriptActivity> ScriptActivity::Until(std::function<bool()> done, std::function<std::string()> report) {
  return std::make_unique<WaitActivity>(std::move(done), std::move(report));
}
