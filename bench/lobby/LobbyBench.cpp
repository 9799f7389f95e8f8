// Lobby timings: a tables snapshot of 1,000 tables applied to the list, a snapshot that changes
// one table among 1,000, and one page of the match history with its players' reads, end to end,
// among 100,000 stored matches.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FirebaseClient/FirebaseIntegration.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "FirebaseClient/MatchScreen.h"
#include "FirebaseClient/Tables/PokerTableInfoViewGUI.h"
#include "FirebaseClient/Tables/PokerTableViewGUI.h"
#include "FirebaseClient/TablesScreen.h"
#include "Client/UiFactory.h"
#include "LobbyScreens.h"
#include "content/GameContent.h"
#include "MatchStoreFiller.h"
#include "backend/Backend.h"
#include "backend/FieldWriter.h"
#include "backend/SqliteStorage.h"
#include "backend/service/LocalService.h"
#include "engine/Drivers.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "ui/Canvas.h"
#include "ui/Slider.h"

namespace {

constexpr int kTables = 1000;

// Tables alternate between the two games unless `oneGame`.
backend::Document TableDocument(int i, int order, int players, bool oneGame = false) {
  PokerTableSetup table = PokerTableSetup::ForNewTable();
  table.Id = "table-" + std::to_string(i);
  table.Name = "Стіл " + std::to_string(i);
  table.Mode = oneGame || i % 2 == 0 ? TableGameMode::Poker36 : TableGameMode::Poker21;
  table.Status = TableStatus::Active;
  table.Order = order;
  table.PlayersCount = players;
  table.GameServerId = "server-1";
  table.TerminationTime = std::chrono::system_clock::now() + std::chrono::hours(30);
  return backend::Document(backend::ResourcePath().Child("tables").Child(table.Id), backend::ToFields(table));
}

backend::QueryResult AllAdded(bool oneGame = false) {
  backend::QueryResult snapshot;
  for (int i = 0; i < kTables; ++i) {
    snapshot.documents.push_back(TableDocument(i, i % 37, i % 7, oneGame));
    snapshot.changes.push_back({backend::ChangeKind::Added, snapshot.documents.back()});
  }
  return snapshot;
}

// The lobby as the main scene lays it out, on a canvas of its own.
TablesScreen& BuildLobbyOn(engine::GameObject& canvas) {
  const UiFactory ui;
  auto& surface = canvas.AddComponent<ui::Canvas>();
  surface.SetReferenceResolution(ClientTheme::kReferenceResolution);
  engine::GameObject& place = ui.Node(canvas, "Lobby", UiRect::Fill(568, 48, 212, 48));
  engine::GameObject& modals = ui.Node(canvas, "Modals", UiRect::Fill());
  UiFactory::ThemedModal errors = ui.Modal(modals, "Errors", "Помилка");
  return LobbyScreens::BuildLobby(ui, place, modals, errors.window);
}

// The lobby without a backend (snapshots are handed to it).
struct Lobby {
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime};
  TablesScreen* screen = nullptr;

  Lobby() {
    content::GameContent::Generate(runtime.resources());
    engine::Instantiate([this](engine::GameObject& canvas) { screen = &BuildLobbyOn(canvas); });
    ShowPoker36(*screen);
  }
  // The Poker36 list is the one shown.
  static void ShowPoker36(TablesScreen& screen) { screen.ShowGameModeMenu(screen.poker36TablesParent->parent()->parent()->parent()); }
};

// The Poker36 list is shown: with two games half of the rows are made in full (the other list's
// rows get their labels when it is opened), with one game all of them.
void ApplyThousandTables(benchmark::State& state, bool oneGame) {
  engine::LogCapture quiet;
  Lobby lobby;
  const backend::QueryResult snapshot = AllAdded(oneGame);
  // Every run gets a lobby of its own, and all of them stay until the end: what is measured is
  // the lobby's work, not the allocator sorting out the previous run's freed memory.
  std::vector<TablesScreen*> screens;
  for (auto _ : state) {
    state.PauseTiming();
    TablesScreen* screen = lobby.screen;
    if (!screens.empty()) engine::Instantiate([&](engine::GameObject& canvas) { screen = &BuildLobbyOn(canvas); });
    Lobby::ShowPoker36(*screen);
    screens.push_back(screen);
    state.ResumeTiming();
    screen->HandleSnapshot(snapshot);
  }
  for (TablesScreen* screen : screens) {
    if (screen->Tables().size() != kTables) state.SkipWithError("not every table was listed");
  }
}
BENCHMARK_CAPTURE(ApplyThousandTables, two_games, false)->Unit(benchmark::kMillisecond)->Iterations(25)->Repetitions(3)->UseRealTime();
BENCHMARK_CAPTURE(ApplyThousandTables, one_game_all_shown, true)->Unit(benchmark::kMillisecond)->Iterations(25)->Repetitions(3)->UseRealTime();

// One table's change among 1,000: its counters (the entry stays) or its Order (it moves).
void ChangeOneOfThousandTables(benchmark::State& state, bool reorder) {
  engine::LogCapture quiet;
  Lobby lobby;
  lobby.screen->HandleSnapshot(AllAdded());
  lobby.driver.Step();
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int i = (step * 97) % kTables;
    backend::QueryResult snapshot;
    snapshot.changes.push_back({backend::ChangeKind::Modified, TableDocument(i, reorder ? (step * 13) % 37 : i % 37, ++step % 7)});
    state.ResumeTiming();
    lobby.screen->HandleSnapshot(snapshot);
  }
}
BENCHMARK_CAPTURE(ChangeOneOfThousandTables, counters, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(ChangeOneOfThousandTables, order, true)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

namespace {

constexpr const char* kEmail = "bench-history@example.com";
constexpr const char* kPassword = "secret1";

template <class T>
void Await(engine::ManualDriver& driver, const tasks::Task<T>& task) {
  while (!task.IsCompleted()) driver.Step();
  if (!task.IsCompletedSuccessfully()) {
    std::fprintf(stderr, "lobby_bench: %s\n", task.Error().c_str());
    std::exit(1);
  }
}

// The bench's backend service, in this process, over the store file.
std::unique_ptr<backend::service::LocalService> StartService(const std::string& file) {
  backend::service::ServiceSettings settings;
  settings.port = 0;
  settings.passwordCost = backend::PasswordHasher::Cost::Minimal();
  settings.compositeIndexes = StoredRecordIndexes();
  settings.logRefusals = false;
  auto local = std::make_unique<backend::service::LocalService>(
      settings, [file] { return std::make_unique<backend::SqliteStorage>(backend::SqliteStorage::Settings{file}); });
  if (!local->Start()) std::exit(1);
  return local;
}

backend::BackendOptions StoreOptions(const backend::service::LocalService& local, backend::BackendOptions::Mode mode, const std::string& profile = "") {
  backend::BackendOptions options = local.CallerOptions(mode);
  options.profileDirectory = profile;
  return options;
}

// 100,000 matches of 1,000 players over two days; the signed-in user played every 30th (about
// 1,700 in the last day). Every player has an editable record. Built once and kept.
std::string HistoryFile() {
  const auto dir = std::filesystem::temp_directory_path() / "seka-lobby-bench";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "history.db").string();
  if (!std::filesystem::exists((dir / "history.ready").string())) std::filesystem::remove(file);
  return file;
}

void FillHistory(engine::ManualDriver& driver, const backend::service::LocalService& local, const std::string& file) {
  const std::string ready = (std::filesystem::path(file).parent_path() / "history.ready").string();
  if (std::filesystem::exists(ready)) return;
  std::string userId;
  {
    backend::Backend service(StoreOptions(local, backend::BackendOptions::Mode::Service));
    Await(driver, service.CheckStore());
    auto created = service.admin().CreateAccount(kEmail, kPassword);
    Await(driver, created);
    userId = created.Result();
    const std::vector<std::string> players = MatchStoreFiller::NumberedUsers(1000);
    backend::WriteBatch batch = service.documents().Batch();
    for (const std::string& player : players) {
      batch.Set(service.documents().DocAt("users/" + player + "/states/editable"), {{"type", "editable"}, {"nickname", "Гравець " + player}, {"avatar", 3}});
    }
    PokerTableSetup table = PokerTableSetup::ForNewTable();
    table.Id = "table-1";
    table.Name = "Стіл 1";
    table.Status = TableStatus::Active;
    batch.Set(service.documents().Collection("tables").Doc(table.Id), backend::ToFields(table));
    Await(driver, batch.Commit());
    backend::SqliteStorage storage(backend::SqliteStorage::Settings{file});
    if (!storage.Open().ok()) std::exit(1);
    MatchStoreFiller::Settings settings;
    settings.players = players;
    settings.featuredPlayer = userId;
    settings.featuredEvery = 30;
    MatchStoreFiller::Fill(storage, backend::Timestamp::FromTimePoint(std::chrono::system_clock::now()), settings);
  }
  std::FILE* mark = std::fopen(ready.c_str(), "w");
  if (mark != nullptr) std::fclose(mark);
}

// From the screen asking for its first page to the newest match shown with its players and table.
void HistoryPageEndToEnd(benchmark::State& state) {
  engine::LogCapture quiet;
  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  const std::string file = HistoryFile();
  const auto local = StartService(file);
  FillHistory(driver, *local, file);
  const auto profile = std::filesystem::temp_directory_path() / "seka-lobby-bench" / "profile";
  FirebaseIntegration::ResetStaticState();
  FirebaseIntegration::UseBackend(std::make_shared<backend::Backend>(StoreOptions(*local, backend::BackendOptions::Mode::Client, profile.string())));
  engine::GameObject& startup = engine::CreateGameObject("Startup");
  startup.AddComponent<FirebaseIntegration>();
  while (!FirebaseIntegration::IsInitialized()) driver.Step();
  if (FirebaseIntegration::User() == nullptr || FirebaseIntegration::User()->email() != kEmail) {
    Await(driver, FirebaseIntegration::Auth()->SignIn(kEmail, kPassword));
    while (FirebaseIntegration::User() == nullptr) driver.Step();
  }
  content::GameContent::Generate(runtime.resources());
  TablesScreen* tables = nullptr;
  engine::Instantiate([&](engine::GameObject& canvas) { tables = &BuildLobbyOn(canvas); });
  while (!tables->firstFetchCompleted()) driver.Step();

  std::size_t entries = 0;
  for (auto _ : state) {
    MatchScreen* history = nullptr;
    engine::GameObject& page = engine::Instantiate([&](engine::GameObject& canvas) {
      const UiFactory ui;
      canvas.AddComponent<ui::Canvas>().SetReferenceResolution(ClientTheme::kReferenceResolution);
      history = &LobbyScreens::BuildHistory(ui, ui.Node(canvas, "History", UiRect::Fill(568, 48, 212, 48)), *tables);
    });
    while (history->isFetching() || !history->matchSlider->interactable() || history->shownMatchIndex() < 0) driver.Step();
    state.PauseTiming();
    entries = history->matchHistoryView->entries().size();
    if (history->loadedMatches().size() != 10 || entries == 0) state.SkipWithError("the page was not shown");
    engine::Destroy(page);
    driver.Step();
    state.ResumeTiming();
  }
  state.counters["entries"] = static_cast<double>(entries);
  FirebaseIntegration::ResetStaticState();
}
BENCHMARK(HistoryPageEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
