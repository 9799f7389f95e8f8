/*
 * Assembles the main scene from UiFactory widgets and wires them to the components that drive
 * them. Build first calls BuildFrame, which lays out the canvas with the profile, the version gate
 * and the disconnect popup and returns references to the places; Build then puts the lobby, the
 * history and the last-game offer into them. The lobby has to come before the other two, since
 * both take its TablesScreen. The popups share one Modals node, so their sibling order decides
 * which stands on top, and it is settled again at the end of each stage.
 */
#include "MainScene.h"

#include "Client/CopyableField.h"
#include "Client/DisconnectReasonPopup.h"
#include "Client/UiFactory.h"
#include "FirebaseClient/FirebaseListenerBase.h"
#include "FirebaseClient/GlobalGameInfoListener.h"
#include "FirebaseClient/ProfileScreen.h"
#include "FirebaseClient/TabMemoryHelper.h"
#include "FirebaseClient/TablesScreen.h"
#include "LobbyScreens.h"
#include "backend/AccessRules.h"
#include "engine/Scene.h"
#include "ui/HorizontalLayoutGroup.h"

namespace {

using Style = UiFactory::TextStyle;
using ButtonStyle = UiFactory::ButtonStyle;
constexpr float kRow = ClientTheme::kSpacing.controlHeight;
constexpr float kCaption = ClientTheme::kSpacing.captionHeight;

// "Caption ........ value" on one line; returns the value's label.
ui::Text& StatLine(const UiFactory& ui, engine::GameObject& column, const char* name, const char* caption, Style valueStyle) {
  engine::GameObject& row = ui.Node(column, name, UiRect::Item(40));
  // The caption stops 210 short of the right edge and the value takes the last 200, so 10 units
  // stay free between them whatever the row's width.
  ui.Label(row, "Caption", caption, Style::Secondary, UiRect::Fill(0, 210, 0, 0));
  // The dash is what the player sees until the label gets its first real value.
  return ui.Label(row, "Value", "—", valueStyle, UiRect::Right(200), ui::TextAnchor::MiddleRight);
}

// Stacks the widgets in a column, so the order of the ui calls is the order on screen, then adds a
// ProfileScreen to the same panel, hands it the finished widgets and subscribes it to their
// events. The component comes last because its fields need the addresses of widgets that must
// already exist.
ProfileScreen& BuildProfile(const UiFactory& ui, engine::GameObject& place, engine::GameObject& modals, uikit::ModalWindow& errorWindow) {
  ui::Image& panel = ui.Panel(place, "Profile", UiRect::Fill());
  engine::GameObject& column = ui.Column(panel.gameObject(), "Content", UiRect::Fill(36, 36, 30, 30), 10);
  ui.Label(column, "Heading", "Профіль", Style::Heading, UiRect::Item(52), ui::TextAnchor::MiddleCenter);
  uikit::SpriteSelector& avatar = ui.Selector(column, "Avatar", UiRect::Item(160));
  ui.Label(column, "NicknameCaption", "Нікнейм", Style::Caption, UiRect::Item(kCaption));
  // The length limit is read from the backend's access rules, so the field and those rules share
  // one number and cannot drift apart.
  ui::InputField& nickname = ui.Input(column, "Nickname", "Ваш нікнейм", UiRect::Item(64),
                                      UiInputOptions::Limited(static_cast<int>(backend::AccessRules::kMaxNicknameLength)))
                                 .field;
  // Created without a caption: the screen receives both wordings below, as inactiveText and
  // activeText, together with the two labels that show them.
  UiFactory::ThemedButton save = ui.Button(column, "Save", "", ButtonStyle::Primary, UiRect::Item(64));
  // The caption's shadow is the second caption the screen keeps in step.
  ui::Text& shadow = ui.Label(save.button.gameObject(), "CaptionShadow", "", Style::Body, UiRect::Fill(12, 12, 6, 2), ui::TextAnchor::MiddleCenter);
  // The size is copied from the caption so that both texts have glyphs of the same height. The
  // shadow's insets, 6 above and 2 below, put its centre (6 - 2) / 2 = 2 units lower than the
  // button's.
  shadow.SetFontSize(save.caption.fontSize());
  shadow.SetBold(true);
  shadow.SetColor({0, 0, 0, 0.35f});
  // The shadow was added after the caption and would cover it; moving the caption to the end of
  // the siblings puts it back in front.
  save.caption.gameObject().SetAsLastSibling();

  ui.Divider(column, "Divider", UiRect::Item(2));
  ui::Text& balance = StatLine(ui, column, "Balance", "Баланс", Style::Accent);
  balance.SetFontSize(ClientTheme::kFonts.value);
  balance.SetBold(true);
  ui::Text& played = StatLine(ui, column, "GamesPlayed", "Зіграно ігор", Style::Body);
  ui::Text& won = StatLine(ui, column, "GamesWon", "Виграно ігор", Style::Body);
  ui.Divider(column, "Divider2", UiRect::Item(2));

  ui.Label(column, "EmailCaption", "Електронна пошта", Style::Caption, UiRect::Item(kCaption));
  ui::InputField& email = ui.Input(column, "Email", "", UiRect::Item(56), UiInputOptions::ReadOnly()).field;
  ui.Label(column, "UserIdCaption", "Ідентифікатор гравця", Style::Caption, UiRect::Item(kCaption));
  ui::InputField& userId = ui.Input(column, "UserId", "", UiRect::Item(56), UiInputOptions::ReadOnly()).field;
  userId.textComponent()->SetFontSize(ClientTheme::kFonts.identifier);
  auto& copyable = userId.gameObject().AddComponent<CopyableField>();
  copyable.inputField = &userId;
  // The notice is built among the popups rather than in the column, so it takes no room in the
  // column's layout.
  copyable.copyNotification = &ui.Notice(modals, "CopiedNotice", "Ідентифікатор скопійовано");
  // Takes up the height the fixed items leave over, which pushes the sign-out button to the bottom
  // of the panel.
  ui.Node(column, "Spacer", UiRect::Flexible());
  UiFactory::ThemedButton signOut = ui.Button(column, "SignOut", "Вийти", ButtonStyle::Danger, UiRect::Item(64));

  auto& profile = panel.gameObject().AddComponent<ProfileScreen>();
  profile.SetErrorWindow(&errorWindow);
  profile.avatarSelector = &avatar;
  profile.nicknameText = &nickname;
  profile.saveEditableButton = &save.button;
  profile.saveEditableButtonText = &save.caption;
  profile.saveEditableButtonText2 = &shadow;
  profile.inactiveText = "Збережено";
  profile.activeText = "Зберегти зміни";
  profile.emailText = &email;
  profile.userIdText = &userId;
  profile.balanceText = &balance;
  profile.gamesPlayedText = &played;
  profile.gamesWonText = &won;

  // The handlers below capture this Ref and test it on each call, so a widget event that arrives
  // after the screen is gone does nothing.
  engine::Ref<ProfileScreen> screen(&profile);
  avatar.onIndexChanged.Add([screen](int index) {
    if (screen) screen->OnAvatarValueChanged(index);
  });
  nickname.onValueChanged.Add([screen](const std::string& value) {
    if (screen) screen->OnNicknameValueChanged(value);
  });
  // Submitting the nickname field saves just as the button does: both end in SaveEditable, and the
  // submitted text itself is ignored here.
  nickname.onSubmit.Add([screen](const std::string&) {
    if (screen) screen->SaveEditable();
  });
  save.button.onClick.Add([screen] {
    if (screen) screen->SaveEditable();
  });
  signOut.button.onClick.Add([screen] {
    if (screen) screen->SignOut();
  });
  return profile;
}

// The window is unclosable, so the player cannot dismiss it. The listener lives on a root object
// of its own, so hiding the window does not switch off the component that controls it.
void BuildVersionGate(const UiFactory& ui, engine::Scene& scene, engine::GameObject& modals, uikit::ModalWindow& errorWindow) {
  UiFactory::ThemedModal gate = ui.Modal(modals, "VersionModal", "Потрібне оновлення", UiModalOptions::Unclosable());
  // The text is a template: {0} is for the running version and {1} for the oldest supported one.
  // Nothing here fills them in; the label is handed to the listener below, so a translation must
  // keep both marks.
  gate.description.SetText("Ваша версія гри {0} застаріла: найстаріша підтримувана версія — {1}. Оновіть гру, щоб продовжити.");
  auto& listener = scene.CreateRoot("GlobalGameInfo").AddComponent<GlobalGameInfoListener>();
  listener.SetErrorWindow(&errorWindow);
  listener.invalidGameVersionModal = &gate.window;
  listener.invalidGameVersionText = &gate.description;
}

// As with the version gate, the component sits on its own root object and only points at its
// window, so it does not depend on the window being shown.
DisconnectReasonPopup& BuildDisconnectPopup(const UiFactory& ui, engine::Scene& scene, engine::GameObject& modals) {
  UiFactory::ThemedModal window = ui.Modal(modals, "DisconnectPopup", "Ви більше не за столом");
  auto& popup = scene.CreateRoot("DisconnectReason").AddComponent<DisconnectReasonPopup>();
  popup.modalWindow = &window.window;
  popup.reasonText = &window.description;
  popup.unknownReasonMessage = "З'єднання зі столом розірвано з невідомої причини.";
  popup.pendingConnectionDoesNotExistMessage = "Сервер не очікував вашого підключення. Спробуйте приєднатися до столу ще раз.";
  popup.tableNotFoundMessage = "Стіл не знайдено: можливо, його вже закрито.";
  popup.tableIsFullMessage = "За столом немає вільних місць.";
  popup.dublicateUserMessage = "Ви вже за цим столом в іншому вікні або на іншому пристрої.";
  popup.tableRequirementsNotSatisfiedMessage = "Ви не відповідаєте умовам цього столу (наприклад, на балансі замало фішок).";
  popup.tableTerminatedMessage = "Стіл закрито.";
  popup.inactivityMessage = "Вас відключено від столу через тривалу неактивність.";
  popup.internalErrorMessage = "На сервері сталася помилка. Спробуйте пізніше.";
  popup.invalidCredentialsMessage = "Не вдалося підтвердити ваш вхід. Увійдіть у гру знову.";
  popup.bannedMessage = "Ваш обліковий запис заблоковано.";
  popup.clientRejectMessage = "Гра не змогла відкрити цей стіл. Оновіть гру або оберіть інший стіл.";
  // Every way of closing the window clears the on-screen flag.
  window.window.onClose.Add([self = engine::Ref<DisconnectReasonPopup>(&popup)] {
    if (self) self->Hide();
  });  return popup;
}

}  // namespace

// Builds from back to front: the backdrop, the title and the body, then Modals as the canvas's
// last child, so popups cover the screens. The returned Places holds references into the scene and
// is good only while those objects live.
MainScene::Places MainScene::BuildFrame(engine::Scene& scene) {
  const UiFactory ui;
  engine::GameObject& canvas = ui.Canvas(scene, "Canvas");
  ui.Backdrop(canvas);
  ui.Label(canvas, "Title", "СЕКА", Style::Title, UiRect::At({0, 1}, {40, -18}, {400, 90}));
  ui.VersionBox(canvas, UiRect::At({1, 1}, {-24, -30}, {220, 44}));

  // The title starts 18 below the top and is 90 high, so it ends at 108; the body's top inset of
  // 120 leaves 12 units under it.
  engine::GameObject& body = ui.Node(canvas, "Body", UiRect::Fill(24, 24, 120, 24));
  engine::GameObject& profilePlace = ui.Node(body, "ProfilePlace", UiRect::Left(520));
  // The profile takes 520 on the left and the tabs start at 544, a gap of 24 that matches the
  // body's side margins.
  UiFactory::ThemedTabs tabs = ui.Tabs(body, "Sections", {"Столи", "Історія ігор"}, UiRect::Fill(544, 0, 0, 0), 300);
  // Pages follow the order of the captions above: index 0 is the tables tab, 1 the history.
  // Swapping the captions means swapping these indexes too.
  engine::GameObject& lobby = ui.Node(ui.Panel(*tabs.pages[0], "Frame", UiRect::Fill()).gameObject(), "LobbyPlace", UiRect::Fill(24));
  engine::GameObject& history = ui.Node(ui.Panel(*tabs.pages[1], "Frame", UiRect::Fill()).gameObject(), "HistoryPlace", UiRect::Fill(24));

  engine::GameObject& modals = ui.Node(canvas, "Modals", UiRect::Fill());
  // Created before the other popups because the profile and the version gate take it as an
  // argument; that leaves it beneath them until it is raised below.
  UiFactory::ThemedModal errorWindow = ui.Modal(modals, "ListenerErrorWindow", "Помилка");
  ProfileScreen& profile = BuildProfile(ui, profilePlace, modals, errorWindow.window);
  BuildVersionGate(ui, scene, modals, errorWindow.window);
  DisconnectReasonPopup& disconnectPopup = BuildDisconnectPopup(ui, scene, modals);
  // The error window stays above the other popups.
  errorWindow.window.gameObject().SetAsLastSibling();
  return Places{lobby, history, modals, profile, errorWindow.window, tabs.view, disconnectPopup};
}

// Places can be a local here: it holds only references, and the objects behind them belong to the
// scene.
void MainScene::Build(engine::Scene& scene) {
  Places places = BuildFrame(scene);
  const UiFactory ui;
  TablesScreen& tables = LobbyScreens::BuildLobby(ui, places.lobby, places.modals, places.listenerErrorWindow);
  // A join that ends in the lobby says why in the same popup as a connection that ended.
  tables.OnJoinRefused.Add([popup = engine::Ref<DisconnectReasonPopup>(&places.disconnectPopup)](DisconnectReason reason) {
    if (popup) popup->Show(reason);
  });
  LobbyScreens::BuildHistory(ui, places.history, tables);
  LobbyScreens::BuildLastActiveGamePopup(ui, places.modals, tables, places.profile);
  // Back from a table, the player finds the tab he left.
  places.sections.gameObject().AddComponent<TabMemoryHelper>().tabView = &places.sections;
  // A refused join's reason stands over the details panel it was started from.
  if (places.disconnectPopup.modalWindow) places.disconnectPopup.modalWindow->gameObject().SetAsLastSibling();
  // BuildFrame raised this window once, but the lobby's and the offer's popups have joined Modals
  // since, and the disconnect popup was raised just above. Going last, it ends on top of them all.
  places.listenerErrorWindow.gameObject().SetAsLastSibling();
}
