/*
 * Builds the developer tools' scene: a card hand tester on the left, connection buttons on the
 * right and the table server's debug widgets in the top left corner. Register stores one builder,
 * which makes the canvas, then the network, then the panels. Each panel's widgets are made first
 * and then handed to a component on a root object of its own, which does the work. Button handlers
 * and the hand's display reach their targets through Ref and test it before use.
 */
#include "DevToolsScene.h"

#include <memory>
#include <string>

#include "Client/Poker/PokerTableGUI.h"
#include "Client/UiFactory.h"
#include "Core/CardsEnum.h"
#include "Core/CardsScriptableObjectSingleton.h"
#include "Core/PokerHandValueEvaluator.h"
#include "Extras/CardsTester.h"
#include "Extras/ConnectionButtons.h"
#include "Extras/TableDebugControls.h"
#include "Networking/TablesManager.h"
#include "Networking/TablesNetworkManager.h"
#include "engine/Scene.h"
#include "net/InMemoryClientTransport.h"
#include "net/InMemoryNetwork.h"
#include "net/InMemoryServerTransport.h"

namespace {

using Style = UiFactory::TextStyle;
using ButtonStyle = UiFactory::ButtonStyle;

// Unlike the client's network scene, the manager has the Manual role and gets a factory for each
// side, since both server and client can be started from the buttons. Returns the tables manager
// for the debug widgets to use.
TablesManager& BuildNetwork(engine::Scene& scene, const ClientScenes::Settings& settings) {
  engine::GameObject& root = scene.CreateRoot("NetworkManager");
  auto& tables = root.AddComponent<TablesManager>();
  auto& manager = root.AddComponent<TablesNetworkManager>();
  manager.role = TablesNetworkManager::Role::Manual;
  manager.tablesManager = &tables;
  // Server and client meet inside this process: nothing is opened to the machine's network.
  auto network = std::make_shared<net::InMemoryNetwork>();
  // Both factories hold the same network object, which is what lets the client meet the server.
  // Their shared ownership also keeps it alive after this function returns.
  manager.serverTransportFactory = [network] { return std::make_unique<net::InMemoryServerTransport>(*network); };
  manager.clientTransportFactory = [network] { return std::make_unique<net::InMemoryClientTransport>(*network); };
  for (const auto& [assetId, objectTemplate] : settings.games.templates()) manager.RegisterTemplate(assetId, objectTemplate);
  return tables;
}

void BuildCardsTester(const UiFactory& ui, engine::Scene& scene, engine::GameObject& canvas) {
  ui::Image& panel = ui.Panel(canvas, "CardsTester", UiRect::At({0.5f, 0.5f}, {-420, 0}, {700, 560}));
  engine::GameObject& box = panel.gameObject();
  ui.Label(box, "Heading", "Перевірка рук", Style::Heading, UiRect::Top(60, 30), ui::TextAnchor::MiddleCenter);
  ui.Label(box, "Hint", "R — роздати три карти, T — записати силу руки в журнал", Style::Caption, UiRect::Top(60, 96),
           ui::TextAnchor::MiddleCenter);
  // The row is 700 - 40 - 40 = 620 wide and 560 - 170 - 130 = 260 high: room for three cards of
  // 180 with two gaps of 24 (588), at their full height of 260.
  engine::GameObject& cards = ui.Row(box, "Cards", UiRect::Fill(40, 40, 170, 130), 24);
  ui::Image* faces[3];
  for (int i = 0; i < 3; ++i) {
    faces[i] = &ui.Node(cards, "Card" + std::to_string(i + 1), UiRect::Item({180, 260})).AddComponent<ui::Image>();
    faces[i]->SetPreserveAspect(true);
  }
  ui::Text& value = ui.Label(box, "Value", "Сила руки: —", Style::Accent, UiRect::Bottom(60, 40), ui::TextAnchor::MiddleCenter);

  auto& tester = scene.CreateRoot("CardsTester").AddComponent<CardsTester>();
  // The tester is captured by plain reference because the handler is stored in the tester's own
  // event. The pictures and the label belong to other objects, so they are held by Ref.
  tester.onHandChanged.Add([&tester, faces0 = engine::Ref<ui::Image>(faces[0]), faces1 = engine::Ref<ui::Image>(faces[1]),
                            faces2 = engine::Ref<ui::Image>(faces[2]), label = engine::Ref<ui::Text>(&value)] {
    const CardsScriptableObjectSingleton* pictures = CardsScriptableObjectSingleton::Instance();
    const CardsEnum hand[3] = {tester.card1, tester.card2, tester.card3};
    const engine::Ref<ui::Image>* images[3] = {&faces0, &faces1, &faces2};
    for (int i = 0; i < 3; ++i) {
      // With the picture or the card set missing, the face is left as it was; the value below is
      // still computed.
      if (ui::Image* image = images[i]->get(); image != nullptr && pictures != nullptr) image->SetSprite(pictures->GetCardSprite(hand[i]));
    }
    if (label) label->SetText("Сила руки: " + std::to_string(PokerHandValueEvaluator::EvaluateHandValue(hand[0], hand[1], hand[2])));
  });
}

void BuildConnectionButtons(const UiFactory& ui, engine::Scene& scene, engine::GameObject& canvas) {
  ui::Image& panel = ui.Panel(canvas, "Connection", UiRect::At({0.5f, 0.5f}, {420, 0}, {700, 560}));
  engine::GameObject& box = panel.gameObject();
  ui.Label(box, "Heading", "З'єднання", Style::Heading, UiRect::Top(60, 30), ui::TextAnchor::MiddleCenter);
  ui.Label(box, "Hint", "Сервер і клієнт працюють усередині цього процесу", Style::Caption, UiRect::Top(60, 96), ui::TextAnchor::MiddleCenter);
  engine::GameObject& start = ui.Column(box, "StartButtons", UiRect::Fill(80, 80, 180, 120), 24);
  ui::Button& server = ui.Button(start, "StartServer", "Запустити сервер", ButtonStyle::Primary, UiRect::Item(68)).button;
  ui::Button& client = ui.Button(start, "StartClient", "Запустити клієнт", ButtonStyle::Info, UiRect::Item(68)).button;
  // Placed over the same rectangle as the start buttons: the two groups take turns in one spot,
  // and the stop group begins hidden.
  engine::GameObject& stop = ui.Node(box, "StopButton", UiRect::Fill(80, 80, 180, 120));
  ui::Button& stopButton = ui.Button(stop, "Stop", "Зупинити", ButtonStyle::Danger, UiRect::Top(68)).button;
  stop.SetActive(false);

  auto& buttons = scene.CreateRoot("ConnectionButtons").AddComponent<ConnectionButtons>();
  buttons.parent = &start;
  buttons.stop = &stop;
  // The table view is looked up at each call, since there may be none at that moment.
  buttons.hideTableControls = [] {
    if (PokerTableGUI* view = PokerTableGUI::Instance()) view->HideTableControls();
  };
  // One Ref is copied into the three click handlers below.
  engine::Ref<ConnectionButtons> self(&buttons);
  server.onClick.Add([self] {
    if (self) self->StartServer();
  });
  client.onClick.Add([self] {
    if (self) self->StartClient();
  });
  stopButton.onClick.Add([self] {
    if (self) self->Stop();
  });
}

// Where the table server draws its debug widgets: screen units from the top left.
void BuildTableDebug(const UiFactory& ui, engine::Scene& scene, engine::GameObject& canvas, TablesManager& tables) {
  // Anchored to the top left with y pointing up, so negative offsets go down: the label takes 50
  // to 100 units from the top and the button 100 to 120, without overlap.
  ui::Text& label = ui.Label(canvas, "ServerActive", "Server: active", Style::Body, UiRect::At({0, 1}, {50, -50}, {200, 50}));
  UiFactory::ThemedButton stop = ui.Button(canvas, "StopGame", "Зупинити гру", ButtonStyle::Danger, UiRect::At({0, 1}, {10, -100}, {100, 20}));
  // The button is only 20 units high, hence the small font and the zeroed size delta of its
  // caption.
  stop.caption.SetFontSize(14);
  stop.caption.gameObject().transform().SetSizeDelta({0, 0});
  auto& controls = scene.CreateRoot("TableDebugControls").AddComponent<TableDebugControls>();
  controls.tablesManager = &tables;
  controls.serverLabel = &label.gameObject();
  controls.stopGameButton = &stop.button;
}

}  // namespace

// DevToolsSceneAbsent.cpp defines the same two functions, so a build must link exactly one of the
// files. That choice is what this answer reports.
bool DevToolsScene::Available() { return true; }

void DevToolsScene::Register(engine::SceneManager& scenes, const ClientScenes::Settings& settings) {
  // The settings are only lent to this call while the builder runs later, so it keeps its own
  // copy.
  auto shared = std::make_shared<const ClientScenes::Settings>(settings);
  scenes.Register(kName, [shared](engine::Scene& scene) {
    const UiFactory ui;
    engine::GameObject& canvas = ui.Canvas(scene, "Canvas");
    ui.Backdrop(canvas);
    ui.Label(canvas, "Title", "Інструменти розробника", Style::Heading, UiRect::Top(80, 40), ui::TextAnchor::MiddleCenter);
    // The network comes before the debug widgets because they need its tables manager.
    TablesManager& tables = BuildNetwork(scene, *shared);
    BuildCardsTester(ui, scene, canvas);
    BuildConnectionButtons(ui, scene, canvas);
    BuildTableDebug(ui, scene, canvas, tables);
  });
}
