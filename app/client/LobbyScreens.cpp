/*
 * Builds the lobby, the match history and the popup that offers a return to an unfinished game,
 * all in code: objects are created, components added, and the components' fields pointed at the
 * widgets they write to. BuildLobby comes first, because the TablesScreen it returns is needed by
 * the other two. Rows and history entries are not built here but described by templates, which the
 * screens keep for later use. Overlays and game menus start inactive. Clicks reach their component
 * through a Ref that is tested first.
 */
#include "LobbyScreens.h"

#include <string>

#include "ClientScenes.h"
#include "Client/DeferredContent.h"
#include "Client/UiFactory.h"
#include "Core/SceneSwitcher.h"
#include "FirebaseClient/CountProgressBar.h"
#include "FirebaseClient/GameModeText.h"
#include "FirebaseClient/LastActiveGamePopup.h"
#include "FirebaseClient/MatchHistory/MatchHistoryEntryGUI.h"
#include "FirebaseClient/MatchHistory/MatchHistoryView.h"
#include "FirebaseClient/MatchScreen.h"
#include "FirebaseClient/ProfileScreen.h"
#include "FirebaseClient/TableTimer.h"
#include "FirebaseClient/Tables/PokerTableInfoViewGUI.h"
#include "FirebaseClient/Tables/PokerTableViewGUI.h"
#include "FirebaseClient/TablesScreen.h"
#include "ui/ContentSizeFitter.h"
#include "ui/HorizontalLayoutGroup.h"
#include "ui/LayoutElement.h"
#include "ui/RectMask.h"
#include "ui/ScrollRect.h"
#include "ui/Scrollbar.h"
#include "ui/Slider.h"
#include "ui/VerticalLayoutGroup.h"

namespace {

using Style = UiFactory::TextStyle;
using ButtonStyle = UiFactory::ButtonStyle;
const ClientTheme::Spacing& kSpacing = ClientTheme::kSpacing;
const ClientTheme::Palette& kColors = ClientTheme::kColors;

// Also the scroll sensitivity of the lists, so that scrolling is measured in table rows.
constexpr float kRowHeight = 76;
// Together with a gap of 8 this takes 26 units off the right of a list; the column captions leave
// the same 26 free to stay above their columns.
constexpr float kScrollbarWidth = 18;

// Where each column of a table row starts and how wide it is (the list's header uses the same).
struct Column {
  float x, width;
  ui::TextAnchor alignment;
};
// The columns must not overlap, as each label is placed by itself: 24 to 424, 450 to 640, 640 to
// 750, 760 to 910, 920 to 1070 and 1085 to 1235. The players' column touches the next one, so
// widening it means moving the others.
constexpr Column kNameColumn{24, 400, ui::TextAnchor::MiddleLeft};
constexpr Column kPlayersColumn{450, 190, ui::TextAnchor::MiddleLeft};
constexpr Column kBlindColumn{640, 110, ui::TextAnchor::MiddleRight};
constexpr Column kMinBuyInColumn{760, 150, ui::TextAnchor::MiddleRight};
constexpr Column kMaxBuyInColumn{920, 150, ui::TextAnchor::MiddleRight};
constexpr Column kTimerColumn{1085, 150, ui::TextAnchor::MiddleRight};

// Places a widget at the column's left edge, centred on the row's height. `xShift` and `width` cut
// out a part of the column; a width of 0 or less means the whole. The players' count, with shift
// 124 and width 66, starts at 450 + 124 = 574 and ends at 640, the column's edge.
UiRect InColumn(const Column& column, float height, float xShift = 0, float width = -1) {
  return UiRect::At({0, 0.5f}, {column.x + xShift, 0}, {width > 0 ? width : column.width, height});
}

// Calls `handler` with the component on each click. The button does not own the component, so it
// is held by Ref and a click without it does nothing.
template <class Component, class Handler>
void Bind(ui::Button& button, Component& target, Handler handler) {
  button.onClick.Add([self = engine::Ref<Component>(&target), handler] {
    if (self) handler(*self);
  });
}

// A vertical scroll view over `place`: a masked viewport and a column of content that grows
// with its children, with a scrollbar on the right. Returns the content.
// `controlHeights`: the column sets each child's height from its layout (children that size
// themselves), or takes the heights the children have.
engine::GameObject& ScrollColumn(const UiFactory& ui, engine::GameObject& place, const std::string& name, float spacing, bool controlHeights) {
  // The right margin keeps the rows clear of the scrollbar, which stands beside the viewport.
  engine::GameObject& viewport = ui.Node(place, name, UiRect::Fill(0, kScrollbarWidth + 8, 0, 0));
  auto& hitArea = viewport.AddComponent<ui::Image>();
  hitArea.SetColor({0, 0, 0, 0});  // takes drags and the wheel between the rows
  // Cuts off the rows that reach beyond the viewport.
  viewport.AddComponent<ui::RectMask>();
  auto& scroll = viewport.AddComponent<ui::ScrollRect>();
  scroll.SetScrollSensitivity(kRowHeight);

  engine::GameObject& content = viewport.CreateChild("Content");
  // The content is tied to the viewport's top edge, across its full width, with the pivot at its
  // own top. Growing therefore extends it downwards and leaves the first row in place.
  content.transform().SetAnchors({0, 1}, {1, 1});
  content.transform().SetPivot({0.5f, 1});
  content.transform().SetAnchoredPosition({0, 0});
  content.transform().SetSizeDelta({0, 0});
  auto& column = content.AddComponent<ui::VerticalLayoutGroup>();
  column.SetSpacing(spacing);
  // Widths are always set by the column. Heights are set only on request: table rows bring a fixed
  // height, history entries depend on their text.
  column.SetChildControl(true, controlHeights);
  column.SetChildForceExpand(true, false);
  // The layout group arranges the children but does not size the content itself; the fitter gives
  // it the height its children add up to, which is what there is to scroll.
  auto& fitter = content.AddComponent<ui::ContentSizeFitter>();
  fitter.SetVerticalFit(ui::FitMode::PreferredSize);
  scroll.SetContent(&content);

  // A child of `place` and not of the viewport, whose mask would cut it off.
  engine::GameObject& bar = ui.Node(place, name + "Scrollbar", UiRect::Right(kScrollbarWidth));
  auto& track = bar.AddComponent<ui::Image>();
  track.SetSprite(ui.SpriteAt(ClientTheme::kSprites.white));
  track.SetColor({1, 1, 1, 0.08f});
  auto& scrollbar = bar.AddComponent<ui::Scrollbar>();
  engine::GameObject& handle = ui.Node(bar, "Handle", UiRect::Fill());
  auto& handleImage = handle.AddComponent<ui::Image>();
  handleImage.SetSprite(ui.SpriteAt(ClientTheme::kSprites.white));
  handleImage.SetColor({kColors.accent.r, kColors.accent.g, kColors.accent.b, 0.7f});
  // The handle takes no pointer events of its own, so they land on the track, where the Scrollbar
  // component is.
  handleImage.SetRaycastTarget(false);
  scrollbar.SetHandleRect(&handle);
  scroll.SetVerticalScrollbar(&scrollbar);
  return content;
}

// "Caption ...... value" in a details column; returns the value's label.
ui::Text& DetailLine(const UiFactory& ui, engine::GameObject& column, const char* name, const char* caption) {
  // The caption ends 170 units from the right and the value takes the last 160, which leaves 10
  // between them.
  engine::GameObject& row = ui.Node(column, name, UiRect::Item(44));
  ui.Label(row, "Caption", caption, Style::Secondary, UiRect::Fill(0, 170, 0, 0));
  // The dash stands until the details view writes a value.
  return ui.Label(row, "Value", "—", Style::Body, UiRect::Right(160), ui::TextAnchor::MiddleRight);
}

// Builds the details window of one table, hidden, on top of everything else in the lobby. The view
// component sits on the dimmed overlay, so the object that is switched off below is the view's own
// and takes the whole window with it.
PokerTableInfoViewGUI& BuildDetails(const UiFactory& ui, engine::GameObject& modals, TablesScreen& tables) {
  engine::GameObject& overlay = ui.Node(modals, "TableDetails", UiRect::Fill());
  auto& dim = overlay.AddComponent<ui::Image>();
  dim.SetSprite(ui.SpriteAt(ClientTheme::kSprites.white));
  dim.SetColor(kColors.overlay);  // also keeps clicks from the list below
  ui::Image& panel = ui.Panel(overlay, "Panel", UiRect::Centered({1160, 560}));
  engine::GameObject& body = panel.gameObject();
  ui::Text& name = ui.Label(body, "Name", "", Style::Heading, UiRect::At({0, 1}, {48, -36}, {760, 56}));
  ui::Text& mode = ui.Label(body, "Mode", "", Style::Accent, UiRect::At({1, 1}, {-48, -40}, {260, 48}), ui::TextAnchor::MiddleRight);
  ui.Divider(body, "Divider", UiRect::At({0.5f, 1}, {0, -106}, {1064, 2}));

  // Five lines of 44 with four gaps of 6 make 244 units. Starting 128 below the top they end at
  // 372, and the buttons begin at 560 - 48 - 72 = 440, so a sixth line of 50 would still fit if
  // the height here grew with it.
  engine::GameObject& left = ui.Column(body, "Table", UiRect::At({0, 1}, {48, -128}, {500, 5 * 44 + 4 * 6}), 6);
  engine::GameObject& right = ui.Column(body, "Stakes", UiRect::At({1, 1}, {-48, -128}, {500, 5 * 44 + 4 * 6}), 6);
  auto& details = overlay.AddComponent<PokerTableInfoViewGUI>();
  details.nameText = &name;
  details.modeText = &mode;
  details.playersCountText = &DetailLine(ui, left, "Players", "Гравців за столом");
  details.viewersCountText = &DetailLine(ui, left, "Viewers", "Глядачів");
  details.minPlayersText = &DetailLine(ui, left, "MinPlayers", "Мінімум для гри");
  details.maxPlayersText = &DetailLine(ui, left, "MaxPlayers", "Місць за столом");
  details.maxTotalPlayersText = &DetailLine(ui, left, "MaxTotalPlayers", "Усього користувачів");
  details.blindText = &DetailLine(ui, right, "Blind", "Блайнд");
  details.minBuyinText = &DetailLine(ui, right, "MinBuyIn", "Мінімальний бай-ін");
  details.maxBuyinText = &DetailLine(ui, right, "MaxBuyIn", "Максимальний бай-ін");
  details.commissionText = &DetailLine(ui, right, "Commission", "Комісія, %");
  ui::Text& timer = DetailLine(ui, right, "Timer", "До закриття");
  // The countdown runs on the label's own object and writes into that label; the view only gets
  // the timer.
  auto& tableTimer = timer.gameObject().AddComponent<TableTimer>();
  tableTimer.timerText = &timer;
  details.tableTimer = &tableTimer;

  UiFactory::ThemedButton play = ui.Button(body, "Play", "Грати", ButtonStyle::Primary, UiRect::At({0.5f, 0}, {-170, 48}, {300, 72}));
  UiFactory::ThemedButton close = ui.Button(body, "Close", "Закрити", ButtonStyle::Secondary, UiRect::At({0.5f, 0}, {170, 48}, {300, 72}));
  Bind(play.button, details, [](PokerTableInfoViewGUI& view) { view.PlayButtonClicked(); });
  Bind(close.button, details, [](PokerTableInfoViewGUI& view) { view.Hide(); });
  (void)tables;
  // Hidden only after everything is wired; the window stays out of sight until the view shows it.
  overlay.SetActive(false);
  return details;
}

// One game's list: a bar with the way back and the game's name, the column captions and the
// scrolling rows. Returns the menu's object; `list` is where its rows go.
engine::GameObject& BuildModeMenu(const UiFactory& ui, engine::GameObject& place, TableGameMode mode, TablesScreen& tables,
                                  engine::GameObject*& list) {
  // The menu fills the lobby's place, as do the other game's menu and the play menu, so only one
  // of the three should be active at a time.
  engine::GameObject& menu = ui.Node(place, mode == TableGameMode::Poker36 ? "Poker36Menu" : "Poker21Menu", UiRect::Fill());
  UiFactory::ThemedButton back = ui.Button(menu, "Back", "‹ Ігри", ButtonStyle::Secondary, UiRect::At({0, 1}, {0, 0}, {220, 64}));
  Bind(back.button, tables, [](TablesScreen& screen) { screen.ReturnToPlayMenu(); });
  ui::Text& title = ui.Label(menu, "Title", "", Style::Heading, UiRect::At({0.5f, 1}, {0, 0}, {500, 64}), ui::TextAnchor::MiddleCenter);
  // The title is created empty: GameModeText gets the mode and the label to write the game's name
  // into.
  auto& modeText = title.gameObject().AddComponent<GameModeText>();
  modeText.tableGameMode = mode;
  modeText.gameModeText = &title;

  engine::GameObject& header = ui.Node(menu, "Header", UiRect::Fill(0, kScrollbarWidth + 8, 84, 0));
  // These four calls replace the rectangle given above with a strip of fixed height tied to the
  // top edge. The strip is 26 narrower than the menu, and moving its centre left by half of that,
  // 13, puts its left edge back on the menu's. It covers 84 to 124 from the top; the list starts
  // at 132.
  header.transform().SetAnchors({0, 1}, {1, 1});
  header.transform().SetPivot({0.5f, 1});
  header.transform().SetAnchoredPosition({-(kScrollbarWidth + 8) / 2, -84});
  header.transform().SetSizeDelta({-(kScrollbarWidth + 8), 40});
  const struct {
    const char* name;
    const char* caption;
    Column column;
  } captions[] = {{"Name", "Стіл", kNameColumn},       {"Players", "Гравці", kPlayersColumn}, {"Blind", "Блайнд", kBlindColumn},
                  {"MinBuyIn", "Мін. бай-ін", kMinBuyInColumn}, {"MaxBuyIn", "Макс. бай-ін", kMaxBuyInColumn},
                  {"Timer", "До закриття", kTimerColumn}};
  // Captions take position and alignment from the same Column constants as the rows, so a changed
  // column moves both.
  for (const auto& caption : captions) {
    ui.Label(header, caption.name, caption.caption, Style::Caption, InColumn(caption.column, 36), caption.column.alignment).SetWrap(false);
  }

  engine::GameObject& area = ui.Node(menu, "Tables", UiRect::Fill(0, 0, 132, 0));
  // Hands the rows' parent back through `list`, since the return value is already used for the
  // menu. Heights are left alone because each row sets its own.
  list = &ScrollColumn(ui, area, "List", 8, false);
  menu.SetActive(false);
  return menu;
}

// Needs both game menus to exist already, because each button keeps the menu it opens.
void BuildPlayMenu(const UiFactory& ui, engine::GameObject& menu, TablesScreen& tables, engine::GameObject& poker36, engine::GameObject& poker21) {
  ui.Label(menu, "Heading", "Оберіть гру", Style::Heading, UiRect::At({0.5f, 1}, {0, -40}, {800, 64}), ui::TextAnchor::MiddleCenter);
  const struct {
    const char* name;
    const char* caption;
    const char* description;
    ButtonStyle style;
    float x;
    engine::GameObject* menu;
  } games[] = {{"Poker36", "Сека 36", "Колода з 36 карт", ButtonStyle::Primary, -300, &poker36},
               {"Poker21", "Сека 21", "Колода з 21 карти", ButtonStyle::Info, 300, &poker21}};
  for (const auto& game : games) {
    // Two buttons of 480 centred at -300 and 300 span -540 to -60 and 60 to 540, which leaves 120
    // between them.
    UiFactory::ThemedButton button = ui.Button(menu, game.name, game.caption, game.style, UiRect::Centered({480, 240}, {game.x, 20}));
    button.caption.SetFontSize(ClientTheme::kFonts.title);
    // Moved up from the middle to make room for the description at the button's lower edge.
    button.caption.transform().SetAnchoredPosition({0, 24});
    ui::Text& description =
        ui.Label(button.button.gameObject(), "Description", game.description, Style::Body, UiRect::At({0.5f, 0}, {0, 28}, {440, 44}), ui::TextAnchor::MiddleCenter);
    // The description lies over the button; as a raycast target it would be hit in the button's
    // place.
    description.SetRaycastTarget(false);
    // The captures are copies, because `games` is a local array that is gone when the click comes.
    // Both the screen and the menu must still exist for the click to act.
    button.button.onClick.Add([screen = engine::Ref<TablesScreen>(&tables), target = engine::Ref<engine::GameObject>(game.menu)] {
      if (screen && target) screen->ShowGameModeMenu(target.get());
    });
  }
}

// Makes a horizontal slider from a track, a fill and a round handle. The component is returned
// through `slider`, and its range and handler are left to the caller.
engine::GameObject& SliderWidget(const UiFactory& ui, engine::GameObject& parent, const UiRect& rect, ui::Slider*& slider) {
  engine::GameObject& object = ui.Node(parent, "Slider", rect);
  auto& track = object.AddComponent<ui::Image>();
  track.SetSprite(ui.SpriteAt(ClientTheme::kSprites.white));
  track.SetColor({1, 1, 1, 0.12f});
  slider = &object.AddComponent<ui::Slider>();
  // The slider picks a match by number, so it must not stop between two.
  slider->SetWholeNumbers(true);
  engine::GameObject& fill = ui.Node(object, "Fill", UiRect::Fill());
  auto& fillImage = fill.AddComponent<ui::Image>();
  fillImage.SetSprite(ui.SpriteAt(ClientTheme::kSprites.white));
  fillImage.SetColor({kColors.accent.r, kColors.accent.g, kColors.accent.b, 0.55f});
  fillImage.SetRaycastTarget(false);
  // Inset by 14 on each side, half the handle's width of 28, so that at either end the handle's
  // edge meets the track's end instead of passing it.
  engine::GameObject& handleArea = ui.Node(object, "HandleArea", UiRect::Fill(14, 14, 0, 0));
  engine::GameObject& handle = ui.Node(handleArea, "Handle", UiRect::Fill());
  handle.transform().SetSizeDelta({28, 16});
  auto& handleImage = handle.AddComponent<ui::Image>();
  handleImage.SetSprite(ui.SpriteAt(ClientTheme::kSprites.circle));
  handleImage.SetColor(kColors.accent);
  handleImage.SetRaycastTarget(false);
  // Connected last, once the fill and the handle exist.
  slider->SetFillRect(&fill);
  slider->SetHandleRect(&handle);
  slider->SetTargetGraphic(&handleImage);
  return object;
}

// Children at their preferred sizes, from the upper left (the user's own entries turn it round).
template <class Group>
Group& Stack(engine::GameObject& object, float spacing) {
  auto& group = object.AddComponent<Group>();
  group.SetSpacing(spacing);
  // The group sizes its children from their layout elements and texts in both directions; without
  // forced expansion they keep those sizes and leave the spare room empty.
  group.SetChildControl(true, true);
  group.SetChildForceExpand(false, false);
  group.SetChildAlignment(ui::TextAnchor::UpperLeft);
  return group;
}

}  // namespace

// Returns a function that fills one empty row object. It makes the clickable background and the
// entry at once and leaves the labels to DeferredContent, so rows that were never shown stay
// cheap.
engine::Template LobbyScreens::TableEntryTemplate(const UiFactory& ui) {
  // Found once: a list of a thousand tables makes a thousand rows.
  const engine::Ref<ui::Sprite> frame = ui.SpriteAt(ClientTheme::kSprites.input);
  const engine::Ref<ui::Sprite> white = ui.SpriteAt(ClientTheme::kSprites.white);
  // Everything is captured by value: the template is run long after this function and its `ui`
  // argument are gone.
  return [ui, frame, white](engine::GameObject& row) {
    row.SetName("Table");
    // The list's column takes the row's height as it is.
    row.transform().SetSizeDelta({0, kRowHeight});
    auto& background = row.AddComponent<ui::Image>();
    background.SetSprite(frame.get());
    background.SetType(ui::ImageType::Sliced);
    auto& button = row.AddComponent<ui::Button>();
    button.SetTargetGraphic(&background);
    button.SetColors(ClientTheme::kInputTints);
    // The entry exists from the start, before its labels, so that it can hold the table's record
    // and answer clicks.
    auto& entry = row.AddComponent<PokerTableViewGUI>();
    Bind(button, entry, [](PokerTableViewGUI& view) { view.ViewButtonClicked(); });

    // The row's labels are made when its list is first shown; until then the entry keeps its
    // record and has nothing to write into.
    auto& deferred = row.AddComponent<DeferredContent>();
    // The content is built later, so the closures keep a Ref to the entry instead of the local
    // reference.
    const engine::Ref<PokerTableViewGUI> owner(&entry);
    deferred.content = [ui, white, owner](engine::GameObject& content) {
      content.SetName("Content");
      // Stretches the content over the row, so that the column positions below count from the
      // row's left edge.
      UiRect::Fill().ApplyTo(content);
      PokerTableViewGUI& view = *owner;
      // Labels only show: the row takes the clicks.
      const auto label = [&ui, &content](const char* name, Style style, const UiRect& rect, ui::TextAnchor alignment) -> ui::Text& {
        ui::Text& text = ui.Label(content, name, "", style, rect, alignment);
        text.SetWrap(false);
        text.SetRaycastTarget(false);
        return text;
      };
      view.nameText = &label("Name", Style::Body, InColumn(kNameColumn, 44), kNameColumn.alignment);

      // The players' bar: a track with its fill, the count beside it.
      auto& track = ui.Node(content, "Players", InColumn(kPlayersColumn, 12, 0, 110)).AddComponent<ui::Image>();
      track.SetSprite(white.get());
      track.SetColor({1, 1, 1, 0.15f});
      track.SetRaycastTarget(false);
      auto& fill = ui.Node(track.gameObject(), "Fill", UiRect::Fill()).AddComponent<ui::Image>();
      fill.SetSprite(white.get());
      fill.SetColor(kColors.success);
      // A filled image is drawn in part, by its fill amount, so the bar can show a share without
      // being resized.
      fill.SetType(ui::ImageType::Filled);
      fill.SetRaycastTarget(false);
      auto& bar = track.gameObject().AddComponent<CountProgressBar>();
      bar.fillImage = &fill;
      bar.countText = &label("Count", Style::Body, InColumn(kPlayersColumn, 44, 124, 66), ui::TextAnchor::MiddleRight);
      view.playerCount = &bar;

      view.blindText = &label("Blind", Style::Value, InColumn(kBlindColumn, 44), kBlindColumn.alignment);
      view.minBuyInText = &label("MinBuyIn", Style::Body, InColumn(kMinBuyInColumn, 44), kMinBuyInColumn.alignment);
      view.maxBuyInText = &label("MaxBuyIn", Style::Body, InColumn(kMaxBuyInColumn, 44), kMaxBuyInColumn.alignment);
      ui::Text& timer = label("Timer", Style::Secondary, InColumn(kTimerColumn, 44), kTimerColumn.alignment);
      auto& tableTimer = timer.gameObject().AddComponent<TableTimer>();
      tableTimer.timerText = &timer;
      view.tableTimer = &tableTimer;
    };
    // The record may have reached the entry before there were labels to show it. It is applied
    // again now that they exist; with no record yet, there is nothing to write.
    deferred.onBuilt = [owner] {
      if (owner && owner->baseTableSetup != nullptr) owner->SetupAndUpdateGUI(owner->baseTableSetup);
    };
  };
}

// Puts the TablesScreen on `place` and gives it all it works with: the menus, the two list
// parents, the row template and the details window. `modals` should be drawn above `place`, since
// the details window is meant to cover the lists.
TablesScreen& LobbyScreens::BuildLobby(const UiFactory& ui, engine::GameObject& place, engine::GameObject& modals, uikit::ModalWindow& errorWindow) {
  auto& screen = place.AddComponent<TablesScreen>();
  screen.SetErrorWindow(&errorWindow);
  // Gives the screen its way into the network scene, where table connections run.
  auto& switcher = modals.AddComponent<SceneSwitcher>();
  switcher.sceneName = ClientScenes::kNetworkScene;
  screen.sceneSwitcher = &switcher;

  engine::GameObject& playMenu = ui.Node(place, "PlayMenu", UiRect::Fill());
  // Filled in by BuildModeMenu through its last parameter; null only until those calls.
  engine::GameObject* list36 = nullptr;
  engine::GameObject* list21 = nullptr;
  engine::GameObject& menu36 = BuildModeMenu(ui, place, TableGameMode::Poker36, screen, list36);
  engine::GameObject& menu21 = BuildModeMenu(ui, place, TableGameMode::Poker21, screen, list21);
  // Comes after both menus, which its buttons refer to. The play menu is the one left active, so
  // the lobby opens with the choice of game.
  BuildPlayMenu(ui, playMenu, screen, menu36, menu21);
  screen.playMenu = &playMenu;
  screen.poker36TablesParent = list36;
  screen.poker21TablesParent = list21;
  screen.entryTemplate = TableEntryTemplate(ui);
  screen.pokerTableInfoViewGUI = &BuildDetails(ui, modals, screen);
  return screen;
}

// Describes one history entry: an avatar beside a column with the player's name and a box of text.
// The parts are sized by nested layout groups, so a longer text makes the box, the column and the
// entry higher.
engine::Template LobbyScreens::HistoryEntryTemplate(const UiFactory& ui) {
  return [ui](engine::GameObject& entryRoot) {
    entryRoot.SetName("Entry");
    auto& gui = entryRoot.AddComponent<MatchHistoryEntryGUI>();
    // The entry gets hold of both layout groups, as a local player's entries are laid out the
    // other way round.
    gui.horizontalLayoutGroup = &Stack<ui::HorizontalLayoutGroup>(entryRoot, 14);

    engine::GameObject& avatar = entryRoot.CreateChild("Avatar");
    auto& avatarSize = avatar.AddComponent<ui::LayoutElement>();
    avatarSize.SetPreferredWidth(64);
    avatarSize.SetPreferredHeight(64);
    // No flexible width: the avatar stays at 64 units when the row has room to spare.
    avatarSize.SetFlexibleWidth(0);
    auto& avatarImage = avatar.AddComponent<ui::Image>();
    avatarImage.SetPreserveAspect(true);
    avatarImage.SetRaycastTarget(false);
    gui.avatarImage = &avatarImage;

    engine::GameObject& message = entryRoot.CreateChild("Message");
    auto& messageSize = message.AddComponent<ui::LayoutElement>();
    // Sets where the text wraps: 760 for the message less 18 of padding on each side leaves lines
    // of 724 units.
    messageSize.SetPreferredWidth(760);
    messageSize.SetFlexibleWidth(0);
    gui.verticalLayoutGroup = &Stack<ui::VerticalLayoutGroup>(message, 4);
    ui::Text& name = ui.Label(message, "Name", "", Style::Caption, UiRect::Item(28));
    name.SetWrap(false);
    name.SetRaycastTarget(false);
    gui.playerNameText = &name;

    engine::GameObject& box = message.CreateChild("Box");
    auto& boxImage = box.AddComponent<ui::Image>();
    boxImage.SetSprite(ui.SpriteAt(ClientTheme::kSprites.white));
    boxImage.SetRaycastTarget(false);
    // No colour is chosen here; the box is handed to the entry, and the colours by kind of action
    // are set on the view in BuildHistory.
    gui.messageBoxImage = &boxImage;
    auto& boxGroup = box.AddComponent<ui::VerticalLayoutGroup>();
    boxGroup.SetPadding({18, 18, 12, 12});
    boxGroup.SetChildControl(true, true);
    // The text is stretched to the box's width, while its height stays the one its lines need.
    boxGroup.SetChildForceExpand(true, false);
    ui::Text& text = box.CreateChild("Text").AddComponent<ui::Text>();
    text.SetFontSize(ClientTheme::kFonts.body);
    text.SetColor(kColors.text);
    text.SetRaycastTarget(false);
    gui.actionText = &text;
    gui.localPlayerShowName = "Ви";
  };
}

// Lays the screen out in bands from the top: heading 0 to 64, match picker 80 to 136, facts 148 to
// 192, entries from 208 down. The bands are placed by fixed offsets, so a higher band means moving
// those below it.
MatchScreen& LobbyScreens::BuildHistory(const UiFactory& ui, engine::GameObject& place, TablesScreen& tables) {
  auto& screen = place.AddComponent<MatchScreen>();
  screen.tablesScreen = &tables;

  ui.Label(place, "Heading", "Ігри за останню добу", Style::Heading, UiRect::At({0, 1}, {0, 0}, {640, 64}));
  UiFactory::ThemedButton more = ui.Button(place, "More", "Завантажити ще", ButtonStyle::Secondary, UiRect::At({1, 1}, {0, 0}, {320, 64}));
  // The button is also given to the screen, which can then control it apart from the click.
  Bind(more.button, screen, [](MatchScreen& history) { history.Fetch(); });
  screen.fetchButton = &more.button;

  engine::GameObject& picker = ui.Node(place, "Picker", UiRect::Top(56));
  picker.transform().SetAnchoredPosition({0, -80});
  ui.Label(picker, "Caption", "Гра №", Style::Secondary, UiRect::At({0, 0.5f}, {0, 0}, {110, 48}));
  screen.selectedMatchText = &ui.Label(picker, "Selected", "—", Style::Value, UiRect::At({0, 0.5f}, {110, 0}, {80, 48}));
  screen.minMatchText = &ui.Label(picker, "Min", "0", Style::Secondary, UiRect::At({0, 0.5f}, {200, 0}, {60, 48}), ui::TextAnchor::MiddleRight);
  ui::Slider* slider = nullptr;
  // The smallest number's label ends at 200 + 60 = 260 and the slider starts at 280. On the right
  // 90 units are left free: 70 for the largest number's label and a gap of 20.
  SliderWidget(ui, picker, UiRect::Fill(280, 90, 18, 18), slider);
  screen.maxMatchText = &ui.Label(picker, "Max", "0", Style::Secondary, UiRect::At({1, 0.5f}, {0, 0}, {70, 48}), ui::TextAnchor::MiddleLeft);
  // Connected before the screen receives the slider, so a value the screen sets later finds the
  // handler in place.
  slider->onValueChanged.Add([history = engine::Ref<MatchScreen>(&screen)](float value) {
    if (history) history->OnMatchSelected(value);
  });
  screen.matchSlider = slider;

  engine::GameObject& facts = ui.Node(place, "Facts", UiRect::Top(44));
  facts.transform().SetAnchoredPosition({0, -148});
  screen.tableName = &ui.Label(facts, "Table", "", Style::Accent, UiRect::At({0, 0.5f}, {0, 0}, {360, 44}));
  screen.startTimeText = &ui.Label(facts, "Start", "", Style::Caption, UiRect::At({0, 0.5f}, {376, 0}, {440, 44}));
  screen.endTimeText = &ui.Label(facts, "End", "", Style::Caption, UiRect::At({1, 0.5f}, {0, 0}, {460, 44}), ui::TextAnchor::MiddleRight);
  // Names and times stay on one line; a second one would not fit the band of 44.
  for (ui::Text* label : {screen.tableName.get(), screen.startTimeText.get(), screen.endTimeText.get()}) label->SetWrap(false);

  engine::GameObject& area = ui.Node(place, "Entries", UiRect::Fill(0, 0, 208, 0));
  // Unlike the table lists, the column sets the heights here, because an entry is as high as its
  // text.
  engine::GameObject& entries = ScrollColumn(ui, area, "List", 14, true);
  auto& view = area.AddComponent<MatchHistoryView>();
  view.entriesParent = &entries;
  view.entryTemplate = HistoryEntryTemplate(ui);
  // One box colour for each kind of entry, as red, green, blue and alpha from 0 to 1. They are
  // dark enough for the theme's text colour to be read on them, winColor being the brightest.
  view.initialValuesColor = {0.20f, 0.27f, 0.36f, 1};
  view.anteBetColor = {0.36f, 0.30f, 0.16f, 1};
  view.allInAnteBetColor = {0.45f, 0.24f, 0.12f, 1};
  view.raiseColor = {0.18f, 0.36f, 0.24f, 1};
  view.darkRaiseColor = {0.14f, 0.26f, 0.22f, 1};
  view.allInColor = {0.50f, 0.18f, 0.16f, 1};
  view.matchColor = {0.20f, 0.32f, 0.40f, 1};
  view.fallColor = {0.28f, 0.28f, 0.30f, 1};
  view.giveCardsColor = {0.24f, 0.22f, 0.34f, 1};
  view.viewCardsColor = {0.22f, 0.30f, 0.34f, 1};
  view.winColor = {0.52f, 0.42f, 0.12f, 1};
  view.defaultColor = {0.25f, 0.25f, 0.25f, 1};
  screen.matchHistoryView = &view;
  return screen;
}

// Joins a modal window to the popup component that decides about it. The component sits on
// `modals` and not on the window, so it does not depend on the window's object being active.
LastActiveGamePopup& LobbyScreens::BuildLastActiveGamePopup(const UiFactory& ui, engine::GameObject& modals, TablesScreen& tables, ProfileScreen& profile) {
  UiFactory::ThemedModal window = ui.Modal(modals, "LastActiveGame", "Незавершена гра", UiModalOptions::ConfirmOrCancel("Повернутися", "Пізніше"));
  window.description.SetText("Ви ще за столом, де грали минулого разу. Повернутися до гри?");
  auto& popup = modals.AddComponent<LastActiveGamePopup>();
  popup.tablesScreen = &tables;
  popup.profileScreen = &profile;
  popup.popup = &window.window;
  // Only the confirming button is connected here; choosing "later" starts nothing in this
  // component.
  window.window.onConfirm.Add([self = engine::Ref<LastActiveGamePopup>(&popup)] {
    if (self) self->ConfirmButtonClicked();
  });
  return popup;
}
