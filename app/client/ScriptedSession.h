#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClientGames.h"
#include "ClientScript.h"
#include "ScriptActivity.h"
#include "ScriptedChatLog.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "backend/Document.h"
#include "tasks/Task.h"

namespace engine {
class Scene;
}
namespace backend {
class UserSession;
}

// The scripted client: signs in through the backend, joins the table as the lobby does (its
// server record gives the address, the port and the certificate fingerprint), goes through the
// real network scene, authenticator and table scene loader, and runs the script's commands as
// the player would. Every event is one line on standard output (see ClientOptions::HelpText);
// the process ends with exitCode 0 when the script ran to its end and 1 when a step failed or
// timed out. A component kept across scene loads.
class ScriptedSession : public engine::Component {
 public:
  struct Settings {
    std::string email;
    std::string password;
    std::string tableId;
    std::vector<ScriptStep> steps;
    double stepTimeout = 20;
    ClientGames games;
  };

  ScriptedSession(Settings settings, int& exitCode) : settings_(std::move(settings)), exitCode_(exitCode) {}

  // Writes one event line and flushes it.
  static void Print(const std::string& line);

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // What a step waits for once begun: an error instead, or the condition and the line to print.
  struct StepWait {
    std::string error;
    std::function<bool()> done;
    std::function<std::string()> report;
  };

  engine::Routine Run();
  StepWait Begin(const ScriptStep& step);
  // A game's command: begins its activity (an error text, or empty), then updates it once a
  // frame (true once it is over; every progress restarts the step's time-out).
  std::string BeginActivity(const ScriptStep& step);
  bool UpdateActivity();
  // The join's two reads, as the lobby makes them; an error text, or empty.
  std::string ReadServerOfTable();
  bool NeedsSignIn() const;
  // Why a step that needed the table failed once the connection had ended.
  std::string OfflineFailure(const ScriptStep& step) const;
  std::string PrintAccount();
  std::string ConnectToServer();
  // A wait for `done`, which gives up once the step timeout has passed; test `done` after it.
  engine::WaitUntil Until(std::function<bool()> done);
  void Fail(const std::string& why);
  void Finish();
  void OnSceneLoaded(engine::Scene& scene);
  static bool StdinHasLine();

  Settings settings_;
  int& exitCode_;
  bool failed_ = false;
  bool finished_ = false;
  double deadline_ = 0;
  engine::EventToken sceneLoadedToken_ = 0;
  // What the routine waits on is held here, not in the routine's frame.
  tasks::Task<backend::Document> tableRead_ = tasks::Task<backend::Document>::FromError("not read");
  tasks::Task<backend::Document> serverRead_ = tasks::Task<backend::Document>::FromError("not read");
  std::string serverId_;
  StepWait currentWait_;
  std::unique_ptr<ScriptActivity> activity_;
  bool activityOver_ = false;
  std::string activityFailure_;
  tasks::Task<std::shared_ptr<backend::UserSession>> signIn_ = tasks::Task<std::shared_ptr<backend::UserSession>>::FromError("not signed in");
  tasks::Task<backend::Document> accountRead_ = tasks::Task<backend::Document>::FromError("not read");
  // Connection events, seen from the frame loop.
  bool admitted_ = false;
  bool offline_ = false;
  std::string offlineReason_;
  std::string connectFailure_;
  ScriptedChatLog chatLog_{&ScriptedSession::Print};
};
