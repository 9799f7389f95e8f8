/*
 * Plays a script as one coroutine: Run waits for the backend, signs in if needed, reads the
 * table's and its server's records, loads the network scene and then takes the steps in order.
 * LateUpdate watches the connection beside it and leaves what it sees in members such as offline_,
 * which the routine's conditions poll. A wait made by Until shares the single deadline_, so only
 * one may be pending at a time, and its condition has to be tested again afterwards to tell
 * success from time-out. Fail and Finish set the exit code and quit the application.
 */
#include "ScriptedSession.h"

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "ClientScenes.h"
#include "Chat/ChatManager.h"
#include "Core/ClientConnectionArgs.h"
#include "Core/StaticLinkingFields.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "FirebaseClient/GameServerConnection.h"
#include "Networking/ClientNetworkReferencer.h"
#include "Networking/ClientSceneLoader.h"
#include "Networking/TablePlayer.h"
#include "Networking/TablesNetworkManager.h"
#include "backend/Backend.h"
#include "backend/UserSession.h"
#include "engine/Application.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "net/NetworkClient.h"

// Flushes at once because stdout is usually block-buffered when it goes to a pipe, and a program
// reading the events would otherwise see them late.
void ScriptedSession::Print(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The handler captures this, so the token is kept for OnDestroy to remove it before the component
// is gone.
void ScriptedSession::Awake() {
  sceneLoadedToken_ = runtime().scenes().sceneLoaded.Add([this](engine::Scene& scene) { OnSceneLoaded(scene); });
}

void ScriptedSession::OnDestroy() { runtime().scenes().sceneLoaded.Remove(sceneLoadedToken_); }

void ScriptedSession::Start() { StartRoutine(Run()); }

// Hooks the loader of the network scene that has just loaded, which makes the table scene's
// arrival an event line. The inner handler captures nothing and so does not depend on this
// component's lifetime.
void ScriptedSession::OnSceneLoaded(engine::Scene& scene) {
  if (scene.name() != ClientScenes::kNetworkScene) return;
  if (ClientSceneLoader* loader = scene.FindComponent<ClientSceneLoader>()) {
    loader->onSceneLoaded.Add([] { Print(std::string("table-scene ") + ClientScenes::kTableScene); });
  }
}

void ScriptedSession::LateUpdate() {
  // After every Update of the frame: a stopped client has stored its reason already, and the
  // offline scene (whose popup consumes it) loads only at the next frame.
  // The manager tells, since a refused connection may start and end within one frame.
  const TablesNetworkManager* manager = TablesNetworkManager::singleton();
  // offline_ is set once and never cleared here, so the end of the connection is printed a single
  // time even while the manager goes on reporting it.
  if (manager != nullptr && manager->clientEnded() && !offline_) {
    offline_ = true;
    offlineReason_ = ToString(StaticLinkingFields::disconnectReason);
    connectFailure_ = manager->connectFailure();
    Print("offline " + offlineReason_);
  }
  chatLog_.Follow();
  const bool admitted = TablePlayer::LocalPlayer() != nullptr;
  // Prints on the change from no local player to one; admitted_ holds the previous frame's answer.
  if (admitted && !admitted_) Print("admitted");
  admitted_ = admitted;
}

// The lambda reads deadline_ anew at each test, which lets UpdateActivity extend a wait already
// under way. With the default time-out of 20, a wait begun at 100 gives up after 120; progress at
// 110 moves that to 130. Unscaled time keeps the limit independent of the game's time scale.
engine::WaitUntil ScriptedSession::Until(std::function<bool()> done) {
  deadline_ = engine::Time::unscaledTime() + settings_.stepTimeout;
  return engine::WaitUntil{[this, done = std::move(done)] { return done() || engine::Time::unscaledTime() > deadline_; }};
}

// Whichever of Fail and Finish comes first decides the result; later calls change neither the exit
// code nor the output.
void ScriptedSession::Fail(const std::string& why) {
  if (failed_ || finished_) return;
  failed_ = true;
  exitCode_ = 1;
  Print("error " + why);
  engine::Application::Quit();
}

void ScriptedSession::Finish() {
  if (failed_ || finished_) return;
  finished_ = true;
  exitCode_ = 0;
  Print("done");
  engine::Application::Quit();
}

// Consumes one byte at a time, so that a second line already waiting stays in the pipe for the
// next pause. A partial line is consumed and gives false, and its newline releases the wait in a
// later frame. At the end of input read returns 0, so a closed stdin never blocks a pause.
bool ScriptedSession::StdinHasLine() {
  // Takes what has arrived without waiting; a whole line, or the end of the input, releases.
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (::poll(&input, 1, 0) > 0) {
    char byte = 0;
    if (::read(STDIN_FILENO, &byte, 1) != 1) return true;
    if (byte == '\n') return true;
  }
  return false;
}

engine::Routine ScriptedSession::Run() {
  co_await Until([] { return FirebaseIntegration::IsInitialized() || FirebaseIntegration::ErrorOnInitialization(); });
  if (!FirebaseIntegration::IsInitialized()) co_return Fail("the backend did not start");

  if (!settings_.email.empty()) {
    // A kept sign-in for the same address is used as it is, without another request.
    if (NeedsSignIn()) {
      signIn_ = FirebaseIntegration::Auth()->SignIn(settings_.email, settings_.password);
      co_await Until([this] { return signIn_.IsCompleted(); });
      if (!signIn_.IsCompletedSuccessfully()) co_return Fail("sign-in " + (signIn_.IsFaulted() ? signIn_.Error() : std::string("timed out")));
      // Completion of the task and the change of the current user are awaited separately, since
      // the steps below ask for User().
      co_await Until([this] { return FirebaseIntegration::User() == signIn_.Result(); });
    }
    if (FirebaseIntegration::User() == nullptr) co_return Fail("sign-in did not take effect");
  }
  // Without --email the profile's kept sign-in plays: the line names whose it is.
  if (const auto& user = FirebaseIntegration::User(); user != nullptr) {
    Print("signed-in " + user->userId() + " " + user->email());
  } else if (!settings_.tableId.empty()) {
    co_return Fail("no user is signed in (give --email and --password, or the --profile of a signed-in client)");
  }

  if (!settings_.tableId.empty()) {
    // What the lobby does for a join: the table's record, then its server's, read from the server.
    tableRead_ = FirebaseIntegration::Db()->Collection("tables").Doc(settings_.tableId).Get();
    co_await Until([this] { return tableRead_.IsCompleted(); });
    // This call also starts the second read, so it must come after the table read has ended and
    // before serverRead_ is awaited.
    if (const std::string error = ReadServerOfTable(); !error.empty()) co_return Fail(error);
    co_await Until([this] { return serverRead_.IsCompleted(); });
    if (const std::string error = ConnectToServer(); !error.empty()) co_return Fail(error);
  }

  for (const ScriptStep& step : settings_.steps) {
    if (step.command == "wait") {
      // A plain delay, not bound by the step time-out. The optional is dereferenced directly, so
      // the argument must already be a valid number of seconds.
      co_await engine::WaitForSeconds{*ClientScript::SecondsArgument(step.arguments[0])};
      continue;
    }
    if (step.command == "pause") {
      // Has no time-out either: whoever feeds stdin decides how long the script rests.
      co_await engine::WaitUntil{[] { return StdinHasLine(); }};
      continue;
    }
    // Leaves the loop for Finish, so the remaining steps are skipped and the exit code is 0.
    if (step.command == "quit") break;
    if (step.command == "account") {
      if (FirebaseIntegration::User() == nullptr) co_return Fail("account needs a signed-in user");
      accountRead_ = FirebaseIntegration::Db()->DocAt("users/" + FirebaseIntegration::User()->userId() + "/states/readonly").Get(backend::ReadSource::Server);
      co_await Until([this] { return accountRead_.IsCompleted(); });
      if (const std::string error = PrintAccount(); !error.empty()) co_return Fail(error);
      continue;
    }
    // Games are asked before Begin, so a game command would take precedence over a command of the
    // same name there, but not over the ones handled above.
    if (settings_.games.FindCommand(step.command) != nullptr) {
      if (const std::string error = BeginActivity(step); !error.empty()) co_return Fail(error);
      co_await Until([this] { return UpdateActivity(); });
      // activityOver_ tells a time-out from an end; activityFailure_ then tells a failed end from
      // a good one.
      if (!activityOver_) co_return Fail("timeout " + step.Text());
      if (!activityFailure_.empty()) co_return Fail(step.Text() + ": " + activityFailure_);
      continue;
    }
    // Kept in a member, not across the wait in the routine's frame.
    currentWait_ = Begin(step);
    if (!currentWait_.error.empty()) co_return Fail(currentWait_.error);
    // A step that needs the table ends when the connection does.
    co_await Until([this] { return currentWait_.done() || offline_; });
    // The condition is asked before offline_, so a step fulfilled in the same frame as the
    // connection's end still passes. This is also how "leave" and "await offline" succeed.
    if (!currentWait_.done()) co_return Fail(offline_ ? OfflineFailure(step) : "timeout " + step.Text());
    if (currentWait_.report) Print(currentWait_.report());
  }
  Finish();
}

// A connection failure recorded by the manager explains more than the step that happened to be
// waiting, so it goes first.
std::string ScriptedSession::OfflineFailure(const ScriptStep& step) const {
  if (!connectFailure_.empty()) return connectFailure_;
  return step.Text() + ": the connection ended (" + offlineReason_ + ")";
}

// A different user or one no longer valid counts as not signed in, so --email decides who plays
// whatever the profile has kept.
bool ScriptedSession::NeedsSignIn() const {
  const auto& current = FirebaseIntegration::User();
  return current == nullptr || !current->isValid() || current->email() != settings_.email;
}

// A failed read and a document that does not convert to the record end in the same error; an
// account without an active game prints "none".
std::string ScriptedSession::PrintAccount() {
  const auto readonly = accountRead_.IsCompletedSuccessfully() ? accountRead_.Result().ToRecord<UserReadonlyData>() : std::nullopt;
  if (!readonly) return "account read " + accountRead_.Error();
  Print("account " + std::to_string(readonly->balance) + " " + readonly->activeGame.value_or("none"));
  return {};
}

// Checks the finished table read and starts the server read from the id found in it. On an error
// serverRead_ is left untouched, so the caller must not go on to wait for it.
std::string ScriptedSession::ReadServerOfTable() {
  if (!tableRead_.IsCompletedSuccessfully()) return "table read " + tableRead_.Error();
  const auto table = tableRead_.Result().ToRecord<BaseTableSetup>();
  if (!table) return "table not found " + settings_.tableId;
  if (table->GameServerId.empty()) return "table has no game server " + settings_.tableId;
  serverId_ = table->GameServerId;
  serverRead_ = FirebaseIntegration::Db()->Collection("servers").Doc(serverId_).Get(backend::ReadSource::Server);
  return {};
}

std::string ScriptedSession::ConnectToServer() {
  if (!serverRead_.IsCompletedSuccessfully()) return "server read " + serverRead_.Error();
  std::string error;
  auto args = GameServerConnection::ArgsFor(settings_.tableId, serverRead_.Result(), engine::Time::UtcNow(), error);
  if (!args) return error;
  // The arguments are published before the network scene is requested, so that they are in place
  // when it loads.
  ClientConnectionArgs::current = std::make_shared<ClientConnectionArgs>(std::move(*args));
  Print("server " + ClientConnectionArgs::current->serverIp + " " + std::to_string(ClientConnectionArgs::current->serverPort));
  Print("connecting " + settings_.tableId);
  runtime().scenes().LoadScene(ClientScenes::kNetworkScene);
  return {};
}

// Sends the step's command and returns at once; the returned condition is what Run polls. A filled
// error means there is nothing to wait for, and done may then be empty.
ScriptedSession::StepWait ScriptedSession::Begin(const ScriptStep& step) {
  // The player is looked up at each poll rather than captured, because it can disappear while a
  // step is waiting.
  const auto local = [] { return TablePlayer::LocalPlayer(); };
  if (step.command == "await") {
    const std::string& target = step.arguments[0];
    if (target == "admitted") return {{}, [local] { return local() != nullptr; }, nullptr};
    if (target == "offline") return {{}, [this] { return offline_; }, nullptr};
    // Targets other than the two above are treated as approval.
    return {{}, [local] { return local() != nullptr && local()->isApproved; },
            [local] { return "approved " + std::to_string(local() != nullptr ? local()->balance.value() : 0); }};
  }
  if (step.command == "leave") {
    // Leaving goes through the table scene's own component, so both the connection and that scene
    // must exist; otherwise the step fails at once instead of waiting for an end nobody asked for.
    if (net::NetworkClient::Active() == nullptr) return {"leave without a table connection", nullptr, nullptr};
    engine::Scene* tableScene = runtime().scenes().GetSceneByName(ClientScenes::kTableScene);
    ClientNetworkReferencer* leave = tableScene != nullptr ? tableScene->FindComponent<ClientNetworkReferencer>() : nullptr;
    if (leave == nullptr) return {"leave before the table scene is in place", nullptr, nullptr};
    leave->ManualDisconenct();
    return {{}, [this] { return offline_; }, nullptr};
  }
  TablePlayer* player = local();
  // The commands from here on act through the player; "await" and "leave" are handled above
  // because they may run without one.
  if (player == nullptr) return {step.command + " before admission (await admitted first)", nullptr, nullptr};
  if (step.command == "sit") {
    const int requested = *ClientScript::IntArgument(step.arguments[0]);
    // The range is checked before narrowing to 16 bits: 70000 would otherwise wrap to seat 4464.
    if (requested < 0 || requested > INT16_MAX) return {"no seat " + step.arguments[0], nullptr, nullptr};
    const auto seat = static_cast<std::int16_t>(requested);
    player->JoinTableCmd(seat);
    // Waits for the replica to show this very seat, so being seated elsewhere does not count.
    return {{}, [local, seat] { return local() != nullptr && local()->isInTable && local()->tablePosition == seat; },
            [seat] { return "seated " + std::to_string(seat); }};
  }
  if (step.command == "standup") {
    player->LeaveTableCmd();
    return {{}, [local] { return local() != nullptr && !local()->isInTable; }, [] { return std::string("unseated"); }};
  }
  if (step.command == "say" || step.command == "emoji") {
    ChatManager* chat = ChatManager::instance();
    if (chat == nullptr) return {step.command + " before the table's chat is there", nullptr, nullptr};
    bool sent = false;
    if (step.command == "emoji") {
      sent = chat->SendEmojiCmd(*ClientScript::IntArgument(step.arguments[0]));
    } else {
      std::string text = step.arguments[0];
      // The script splits text into arguments; they are joined again with single spaces, so longer
      // gaps are not preserved.
      for (std::size_t i = 1; i < step.arguments.size(); ++i) text += " " + step.arguments[i];
      sent = chat->SendChatMessageCmd(text);
    }
    if (!sent) return {"could not send " + step.Text(), nullptr, nullptr};
    // Sending is all that is awaited; the message's return from the table is printed separately by
    // chatLog_.
    return {{}, [] { return true; }, nullptr};
  }
  if (step.command == "return") {
    player->ReturnToGameCmd();
    return {{}, [local] { return local() != nullptr && !local()->isOffGame; }, nullptr};
  }
  return {"unknown script command " + step.Text(), nullptr, nullptr};
}

// Clears the previous command's outcome before beginning, because UpdateActivity would otherwise
// report the old end at once.
std::string ScriptedSession::BeginActivity(const ScriptStep& step) {
  activity_.reset();
  activityOver_ = false;
  activityFailure_.clear();
  TablePlayer* player = TablePlayer::LocalPlayer();
  if (player == nullptr) return step.command + " before admission (await admitted first)";
  std::vector<int> arguments;
  for (const std::string& argument : step.arguments) arguments.push_back(*ClientScript::IntArgument(argument));
  activity_ = settings_.games.FindCommand(step.command)->begin(*player, arguments);
  if (!activity_) return "could not send " + step.Text();
  return {};
}

bool ScriptedSession::UpdateActivity() {
  // The activity is destroyed when it ends, so a further poll must stop here and not reach the
  // null pointer.
  if (activityOver_) return true;
  ScriptActivityReport report;
  const ScriptActivity::State state = activity_->Update(report);
  for (const std::string& line : report.lines) Print(line);
  // A step may run for long; it fails only when it stops getting anywhere.
  if (report.progressed || !report.lines.empty()) deadline_ = engine::Time::unscaledTime() + settings_.stepTimeout;
  if (state == ScriptActivity::State::Running) return false;
  activityOver_ = true;
  // An empty activityFailure_ means success to Run, so a failure without a reason is given a word.
  if (state == ScriptActivity::State::Failed) activityFailure_ = report.failure.empty() ? "failed" : report.failure;
  activity_.reset();
  return true;
}
