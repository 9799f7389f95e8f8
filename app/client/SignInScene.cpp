/*
 * Builds the sign-in scene in code and hands its widgets to AccountScreen. Build first creates the
 * canvas with its title, the two tabbed forms, the blocker and the error window, then adds the
 * AccountScreen component, fills its pointers and finally connects buttons and fields to it. The
 * order matters because the component receives addresses of widgets that must already exist.
 */
#include "SignInScene.h"

#include "Client/UiFactory.h"
#include "FirebaseClient/AccountScreen.h"
#include "engine/Scene.h"

namespace {

using Style = UiFactory::TextStyle;
using ButtonStyle = UiFactory::ButtonStyle;
constexpr float kRow = ClientTheme::kSpacing.controlHeight;
constexpr float kCaption = ClientTheme::kSpacing.captionHeight;

// A caption over an input field.
ui::InputField& Field(const UiFactory& ui, engine::GameObject& form, const char* name, const char* caption, const char* placeholder,
                      bool password) {
  // The caption is a node of its own, named after the field: "Email" gives "EmailCaption".
  ui.Label(form, std::string(name) + "Caption", caption, Style::Caption, UiRect::Item(kCaption));
  return ui.Input(form, name, placeholder, UiRect::Item(kRow), password ? UiInputOptions::Password() : UiInputOptions{}).field;
}

}  // namespace

void SignInScene::Build(engine::Scene& scene) {
  const UiFactory ui;
  engine::GameObject& canvas = ui.Canvas(scene, "Canvas");
  ui.Backdrop(canvas);
  ui.Label(canvas, "Title", "СЕКА", Style::Title, UiRect::Top(130, 56), ui::TextAnchor::MiddleCenter).SetFontSize(96);
  ui.Label(canvas, "Subtitle", "Онлайн-гра в карти · Сека 36 і Сека 21", Style::Secondary, UiRect::Top(40, 192),
           ui::TextAnchor::MiddleCenter);

  ui::Image& card = ui.Panel(canvas, "Card", UiRect::Centered({780, 600}, {0, -80}));
  // The titles stand in the order of AccountScreen's tab constants, which select the pages below;
  // changing one without the other would put a form under the wrong title.
  UiFactory::ThemedTabs tabs = ui.Tabs(card.gameObject(), "Tabs", {"Реєстрація", "Вхід"}, UiRect::Fill(44));

  engine::GameObject& registration = ui.Column(*tabs.pages[AccountScreen::kRegisterTab], "Form", UiRect::Fill(), 10);
  ui::InputField& registerEmail = Field(ui, registration, "Email", "Електронна пошта", "name@example.com", false);
  ui::InputField& registerPassword = Field(ui, registration, "Password", "Пароль (щонайменше 6 символів)", "Пароль", true);
  ui::InputField& registerConfirm = Field(ui, registration, "ConfirmPassword", "Повторіть пароль", "Пароль ще раз", true);
  ui.Node(registration, "Gap", UiRect::Item(10));
  ui::Button& registerButton = ui.Button(registration, "RegisterButton", "Зареєструватися", ButtonStyle::Primary, UiRect::Item(kRow)).button;

  // Reuses the names "Form", "Email" and "Password" from the other tab. The nodes have different
  // parents, so a search by name has to start from the right page.
  engine::GameObject& login = ui.Column(*tabs.pages[AccountScreen::kLoginTab], "Form", UiRect::Fill(), 10);
  ui::InputField& loginEmail = Field(ui, login, "Email", "Електронна пошта", "name@example.com", false);
  ui::InputField& loginPassword = Field(ui, login, "Password", "Пароль", "Пароль", true);
  ui.Node(login, "Gap", UiRect::Item(10));
  ui::Button& loginButton = ui.Button(login, "LoginButton", "Увійти", ButtonStyle::Primary, UiRect::Item(kRow)).button;

  ui.VersionBox(canvas, UiRect::At({1, 0}, {-24, 20}, {220, 44}));

  engine::GameObject& blocker = ui.Blocker(canvas, "Blocker", "Зачекайте…");
  UiFactory::ThemedModal error = ui.Modal(canvas, "ErrorWindow", "Помилка", UiModalOptions::Confirm("Закрити"));

  auto& screen = scene.CreateRoot("AccountScreen").AddComponent<AccountScreen>();
  screen.uiBlocker = &blocker;
  screen.errorWindow = &error.window;
  // The window offers two ways out, its close button and the "Закрити" button, and the screen gets
  // the objects of both.
  screen.errorCloseButton1 = &error.close->gameObject();
  screen.errorCloseButton2 = &error.confirm->gameObject();
  screen.tabView = &tabs.view;
  screen.registerEmail = &registerEmail;
  screen.registerPassword = &registerPassword;
  screen.registerConfirmPassword = &registerConfirm;
  screen.loginEmail = &loginEmail;
  screen.loginPassword = &loginPassword;

  // Buttons and Enter in any field of a tab submit that tab.
  engine::Ref<AccountScreen> account(&screen);
  auto doRegister = [account] {
    if (account) account->Register();
  };
  auto doLogin = [account] {
    if (account) account->Login();
  };
  registerButton.onClick.Add(doRegister);
  loginButton.onClick.Add(doLogin);
  // onSubmit passes the text of one field, but the action needs the whole form, so the text is
  // dropped and the screen works from the fields given to it above.
  for (ui::InputField* field : {&registerEmail, &registerPassword, &registerConfirm}) field->onSubmit.Add([doRegister](const std::string&) { doRegister(); });
  for (ui::InputField* field : {&loginEmail, &loginPassword}) field->onSubmit.Add([doLogin](const std::string&) { doLogin(); });
}
