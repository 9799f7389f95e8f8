#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Client/ClientTheme.h"
#include "Client/UiRect.h"
#include "engine/Asset.h"
#include "engine/GameObject.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/Image.h"
#include "ui/InputField.h"
#include "ui/Padding.h"
#include "ui/Text.h"
#include "ui/TextAnchor.h"
#include "uikit/ModalWindow.h"
#include "uikit/Notification.h"
#include "uikit/SpriteSelector.h"
#include "uikit/TabView.h"

namespace engine {
class Scene;
}

// How an input field takes text.
struct UiInputOptions {
  bool password = false;   // shown as bullets, never copied
  int characterLimit = 0;  // characters; 0: none
  bool readOnly = false;

  static UiInputOptions Password() { return UiInputOptions{true, 0, false}; }
  static UiInputOptions Limited(int characters) { return UiInputOptions{false, characters, false}; }
  static UiInputOptions ReadOnly() { return UiInputOptions{false, 0, true}; }
};

// The buttons of a modal window. An empty caption leaves its button out.
struct UiModalOptions {
  std::string confirmCaption = "Гаразд";
  std::string cancelCaption;
  bool closeCross = true;  // a × in the corner that hides the window
  engine::Vector2 size{920, 460};

  static UiModalOptions Confirm(std::string caption) { return UiModalOptions{std::move(caption), {}, true, {920, 460}}; }
  static UiModalOptions ConfirmOrCancel(std::string confirm, std::string cancel) {
    return UiModalOptions{std::move(confirm), std::move(cancel), false, {920, 460}};
  }
  // No way to close it: the window stays until the program hides it.
  static UiModalOptions Unclosable() { return UiModalOptions{{}, {}, false, {920, 460}}; }
  UiModalOptions Sized(engine::Vector2 windowSize) const {
    UiModalOptions copy = *this;
    copy.size = windowSize;
    return copy;
  }
};

// Builds the client's widgets in the client's look (ClientTheme) from the generated pictures,
// so that every screen looks the same and a scene builder reads as a description of the scene:
//
//   UiFactory ui;
//   engine::GameObject& canvas = ui.Canvas(scene, "Canvas");
//   ui::Image& card = ui.Panel(canvas, "Card", UiRect::Centered({760, 640}));
//   engine::GameObject& form = ui.Column(card.gameObject(), "Form", UiRect::Fill(40));
//   ui.Label(form, "Title", "Вхід", UiFactory::TextStyle::Heading, UiRect::Item(60));
//   UiFactory::ThemedInput email = ui.Input(form, "Email", "Електронна пошта", UiRect::Item(68));
//   ui.Input(form, "Password", "Пароль", UiRect::Item(68), UiInputOptions::Password());
//   UiFactory::ThemedButton enter = ui.Button(form, "Enter", "Увійти", UiFactory::ButtonStyle::Primary, UiRect::Item(68));
//
// Buttons brighten on hover and darken when pressed; input fields show a gold frame while
// focused and mask passwords; modal windows dim and block what lies under them. The factory
// only builds: behaviour is bound by the screens.
class UiFactory {
 public:
  enum class TextStyle { Title, Heading, Body, Secondary, Caption, Value, Accent, Error };
  enum class ButtonStyle { Primary, Secondary, Danger, Accent, Info };

  struct ThemedButton {
    ui::Button& button;
    ui::Image& background;
    ui::Text& caption;
  };
  struct ThemedInput {
    ui::InputField& field;
    ui::Image& frame;
    ui::Text& text;
    ui::Text& placeholder;
  };
  // The window's object is a full-screen dimming overlay that holds the ModalWindow; it starts
  // hidden. Missing buttons are null.
  struct ThemedModal {
    uikit::ModalWindow& window;
    engine::GameObject& panel;
    ui::Text& title;
    ui::Text& description;
    ui::Button* confirm;
    ui::Button* cancel;
    ui::Button* close;
  };
  // A tab view whose object holds a strip of tab buttons over the pages; the current tab's
  // button is drawn in the accent look. Put each tab's widgets under its page.
  struct ThemedTabs {
    uikit::TabView& view;
    std::vector<ui::Button*> buttons;
    std::vector<engine::GameObject*> pages;
  };

  // Builds from the current runtime's resources.
  UiFactory();
  explicit UiFactory(const engine::Resources& resources) : resources_(resources) {}

  // A root object of the scene with a canvas on the theme's reference resolution.
  engine::GameObject& Canvas(engine::Scene& scene, std::string name, int sortingOrder = 0) const;
  // The scene's background picture, stretched over the parent.
  ui::Image& Backdrop(engine::GameObject& parent) const;
  // An empty placed object (a place for other widgets).
  engine::GameObject& Node(engine::GameObject& parent, std::string name, const UiRect& rect) const;
  ui::Image& Panel(engine::GameObject& parent, std::string name, const UiRect& rect) const;
  // Objects whose children are stacked top to bottom (left to right) with the theme's gap;
  // children take their sizes from UiRect::Item and the group's full width (height).
  engine::GameObject& Column(engine::GameObject& parent, std::string name, const UiRect& rect, float spacing = ClientTheme::kSpacing.gap,
                             ui::Padding padding = {}) const;
  engine::GameObject& Row(engine::GameObject& parent, std::string name, const UiRect& rect, float spacing = ClientTheme::kSpacing.gap,
                          ui::Padding padding = {}) const;
  ui::Text& Label(engine::GameObject& parent, std::string name, std::string_view text, TextStyle style, const UiRect& rect,
                  ui::TextAnchor alignment = ui::TextAnchor::MiddleLeft) const;
  ui::Image& Divider(engine::GameObject& parent, std::string name, const UiRect& rect) const;
  ThemedButton Button(engine::GameObject& parent, std::string name, std::string_view caption, ButtonStyle style, const UiRect& rect) const;
  ThemedInput Input(engine::GameObject& parent, std::string name, std::string_view placeholder, const UiRect& rect, UiInputOptions options = {}) const;
  ThemedModal Modal(engine::GameObject& parent, std::string name, std::string_view title, const UiModalOptions& options = {}) const;
  // A short notice at the bottom of the parent that hides itself after `seconds`; starts hidden.
  uikit::Notification& Notice(engine::GameObject& parent, std::string name, std::string_view text, double seconds = 2) const;
  // A full-screen overlay that swallows input while a request runs; starts hidden.
  engine::GameObject& Blocker(engine::GameObject& parent, std::string name, std::string_view text) const;
  // `tabWidth` 0: the tabs share the strip's width; otherwise each is that wide, from the left.
  ThemedTabs Tabs(engine::GameObject& parent, std::string name, const std::vector<std::string>& captions, const UiRect& rect,
                  float tabWidth = 0, float stripHeight = ClientTheme::kSpacing.controlHeight) const;
  // The running version in a small read-only field (it can be selected and copied).
  ui::InputField& VersionBox(engine::GameObject& parent, const UiRect& rect) const;
  // A picture stepped through with ◀ and ▶ buttons on its sides.
  uikit::SpriteSelector& Selector(engine::GameObject& parent, std::string name, const UiRect& rect) const;

  // Gives a themed button another style (a tab becoming the current one).
  void Restyle(ui::Image& background, ButtonStyle style) const;

  ui::Sprite* SpriteAt(const char* path) const;
  static engine::Color ColorOf(TextStyle style);
  static int FontSizeOf(TextStyle style);

 private:
  const char* ButtonSprite(ButtonStyle style) const;

  const engine::Resources& resources_;
};
