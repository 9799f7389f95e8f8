/*
 * Builds themed widgets as child objects: each method creates an object, places it by its UiRect,
 * adds the components and sets sprites, colours and sizes from ClientTheme. Larger widgets are
 * made of smaller ones, so a modal uses Panel, Label and Button, and a change to one of these
 * shows up in all that use it. The objects belong to the scene tree and the results only point
 * into it. Modals, notices and blockers are returned inactive, so something has to show them
 * later.
 */
#include "Client/UiFactory.h"

#include <memory>

#include "Client/GameVersionText.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "ui/HorizontalLayoutGroup.h"
#include "ui/RectMask.h"
#include "ui/VerticalLayoutGroup.h"

namespace {

const ClientTheme::Palette& kColors = ClientTheme::kColors;
const ClientTheme::Spacing& kSpacing = ClientTheme::kSpacing;

// Every widget below the canvas starts here, so its rectangle is applied before any component is
// added.
engine::GameObject& Child(engine::GameObject& parent, std::string name, const UiRect& rect) {
  engine::GameObject& object = parent.CreateChild(std::move(name));
  rect.ApplyTo(object);
  return object;
}

// Sets up a row or a column with the same code. The group controls both dimensions of its
// children, but spare room is forced on them only across the direction of the group: a column
// stretches them in width, a row in height.
template <class Group>
Group& Arrange(engine::GameObject& object, float spacing, ui::Padding padding, bool column) {
  auto& group = object.AddComponent<Group>();
  group.SetSpacing(spacing);
  group.SetPadding(padding);
  group.SetChildControl(true, true);
  group.SetChildForceExpand(column, !column);
  group.SetChildAlignment(column ? ui::TextAnchor::UpperCenter : ui::TextAnchor::MiddleCenter);
  return group;
}

}  // namespace

// Takes the resources of the current runtime, so a runtime must exist before a factory is made
// this way.
UiFactory::UiFactory() : UiFactory(engine::Runtime::Current().resources()) {}

ui::Sprite* UiFactory::SpriteAt(const char* path) const { return resources_.Load<ui::Sprite>(path); }

// Styles without a case of their own get the normal text colour; Heading and Value, for example,
// differ from body text only in size and weight.
engine::Color UiFactory::ColorOf(TextStyle style) {
  switch (style) {
    case TextStyle::Secondary:
    case TextStyle::Caption:
      return kColors.textSecondary;
    case TextStyle::Accent:
    case TextStyle::Title:
      return kColors.accent;
    case TextStyle::Error:
      return kColors.error;
    default:
      return kColors.text;
  }
}

// Styles that differ only in colour, such as Secondary, Accent and Error, fall through to the body
// size.
int UiFactory::FontSizeOf(TextStyle style) {
  const ClientTheme::FontSizes& f = ClientTheme::kFonts;
  switch (style) {
    case TextStyle::Title:
      return f.title;
    case TextStyle::Heading:
      return f.heading;
    case TextStyle::Caption:
      return f.caption;
    case TextStyle::Value:
      return f.value;
    default:
      return f.body;
  }
}

// There is no default case, so a compiler that checks enum switches can point out a style added
// later. Until it has a case, such a style gets the secondary sprite.
const char* UiFactory::ButtonSprite(ButtonStyle style) const {
  const ClientTheme::Sprites& s = ClientTheme::kSprites;
  switch (style) {
    case ButtonStyle::Primary:
      return s.primaryButton;
    case ButtonStyle::Danger:
      return s.dangerButton;
    case ButtonStyle::Accent:
      return s.accentButton;
    case ButtonStyle::Info:
      return s.infoButton;
    case ButtonStyle::Secondary:
      break;
  }
  return s.secondaryButton;
}

// Makes a root object of the scene rather than a child. All canvases share one reference
// resolution, so sizes given in UiRect mean the same on each of them.
engine::GameObject& UiFactory::Canvas(engine::Scene& scene, std::string name, int sortingOrder) const {
  engine::GameObject& root = scene.CreateRoot(std::move(name));
  auto& canvas = root.AddComponent<ui::Canvas>();
  canvas.SetReferenceResolution(ClientTheme::kReferenceResolution);
  canvas.SetMatchWidthOrHeight(ClientTheme::kMatchWidthOrHeight);
  canvas.SetSortingOrder(sortingOrder);
  return root;
}

ui::Image& UiFactory::Backdrop(engine::GameObject& parent) const {
  auto& image = Child(parent, "Backdrop", UiRect::Fill()).AddComponent<ui::Image>();
  image.SetSprite(SpriteAt(ClientTheme::kSprites.backdrop));
  // A picture behind everything should not take pointer input.
  image.SetRaycastTarget(false);
  return image;
}

engine::GameObject& UiFactory::Node(engine::GameObject& parent, std::string name, const UiRect& rect) const {
  return Child(parent, std::move(name), rect);
}

ui::Image& UiFactory::Panel(engine::GameObject& parent, std::string name, const UiRect& rect) const {
  auto& image = Child(parent, std::move(name), rect).AddComponent<ui::Image>();
  image.SetSprite(SpriteAt(ClientTheme::kSprites.panel));
  // Sliced drawing keeps the corners at their size while the middle stretches, so one sprite
  // serves panels of any size.
  image.SetType(ui::ImageType::Sliced);
  return image;
}

engine::GameObject& UiFactory::Column(engine::GameObject& parent, std::string name, const UiRect& rect, float spacing,
                                      ui::Padding padding) const {
  engine::GameObject& object = Child(parent, std::move(name), rect);
  Arrange<ui::VerticalLayoutGroup>(object, spacing, padding, true);
  return object;
}

engine::GameObject& UiFactory::Row(engine::GameObject& parent, std::string name, const UiRect& rect, float spacing, ui::Padding padding) const {
  engine::GameObject& object = Child(parent, std::move(name), rect);
  Arrange<ui::HorizontalLayoutGroup>(object, spacing, padding, false);
  return object;
}

// The style decides size, weight and colour together. Callers that need a mix, such as Button and
// Input, change single values on the returned label afterwards.
ui::Text& UiFactory::Label(engine::GameObject& parent, std::string name, std::string_view text, TextStyle style, const UiRect& rect,
                           ui::TextAnchor alignment) const {
  auto& label = Child(parent, std::move(name), rect).AddComponent<ui::Text>();
  label.SetText(text);
  label.SetFontSize(FontSizeOf(style));
  label.SetBold(style == TextStyle::Title || style == TextStyle::Heading || style == TextStyle::Value);
  label.SetColor(ColorOf(style));
  label.SetAlignment(alignment);
  return label;
}

ui::Image& UiFactory::Divider(engine::GameObject& parent, std::string name, const UiRect& rect) const {
  auto& line = Child(parent, std::move(name), rect).AddComponent<ui::Image>();
  // The white sprite is tinted by the colour below, so no separate picture is needed for the line.
  line.SetSprite(SpriteAt(ClientTheme::kSprites.white));
  line.SetColor(kColors.divider);
  line.SetRaycastTarget(false);
  return line;
}

// Exchanges only the sprite. The tints, the caption and the handlers of the button stay, so it can
// be used on a live button.
void UiFactory::Restyle(ui::Image& background, ButtonStyle style) const { background.SetSprite(SpriteAt(ButtonSprite(style))); }

// The background is both the picture and the target graphic, so the tints for hover and press
// apply to it and not to the caption. The caption starts as body text and then gets the button's
// own size and weight.
UiFactory::ThemedButton UiFactory::Button(engine::GameObject& parent, std::string name, std::string_view caption, ButtonStyle style,
                                          const UiRect& rect) const {
  engine::GameObject& object = Child(parent, std::move(name), rect);
  auto& background = object.AddComponent<ui::Image>();
  background.SetType(ui::ImageType::Sliced);
  Restyle(background, style);
  auto& button = object.AddComponent<ui::Button>();
  button.SetTargetGraphic(&background);
  button.SetColors(ClientTheme::kButtonTints);
  ui::Text& label = Label(object, "Caption", caption, TextStyle::Body, UiRect::Fill(12, 12, 4, 4), ui::TextAnchor::MiddleCenter);
  label.SetFontSize(ClientTheme::kFonts.button);
  label.SetBold(true);
  // A long caption stays on one line instead of growing out of the button's height.
  label.SetWrap(false);
  return ThemedButton{button, background, label};
}

UiFactory::ThemedInput UiFactory::Input(engine::GameObject& parent, std::string name, std::string_view placeholder, const UiRect& rect,
                                        UiInputOptions options) const {
  engine::GameObject& object = Child(parent, std::move(name), rect);
  auto& frame = object.AddComponent<ui::Image>();
  frame.SetSprite(SpriteAt(ClientTheme::kSprites.input));
  frame.SetType(ui::ImageType::Sliced);
  object.AddComponent<ui::RectMask>();  // long texts stay inside the frame
  auto& field = object.AddComponent<ui::InputField>();
  field.SetTargetGraphic(&frame);
  field.SetColors(ClientTheme::kInputTints);
  // Hint and text have the same insets, so typed text starts exactly where the hint stood. The
  // colour is changed afterwards because the style gives the normal text colour.
  ui::Text& hint = Label(object, "Placeholder", placeholder, TextStyle::Body, UiRect::Fill(22, 22, 4, 4));
  hint.SetColor(kColors.placeholder);
  hint.SetWrap(false);
  ui::Text& text = Label(object, "Text", "", TextStyle::Body, UiRect::Fill(22, 22, 4, 4));
  text.SetWrap(false);
  // The field is told about its two labels here; without this they would be ordinary children that
  // it knows nothing of.
  field.SetTextComponent(&text);
  field.SetPlaceholder(&hint.gameObject());
  field.SetContentType(options.password ? ui::ContentType::Password : ui::ContentType::Standard);
  field.SetCharacterLimit(options.characterLimit);
  field.SetReadOnly(options.readOnly);
  return ThemedInput{field, frame, text, hint};
}

// Builds a full-size dimmed overlay that carries the ModalWindow, with the panel as its child, so
// showing or hiding the overlay takes everything along. Buttons the options do not ask for come
// back as null pointers.
UiFactory::ThemedModal UiFactory::Modal(engine::GameObject& parent, std::string name, std::string_view title, const UiModalOptions& options) const {
  engine::GameObject& overlay = Child(parent, std::move(name), UiRect::Fill());
  auto& dim = overlay.AddComponent<ui::Image>();
  dim.SetSprite(SpriteAt(ClientTheme::kSprites.white));
  dim.SetColor(kColors.overlay);  // a raycast target: nothing under the window can be pressed
  auto& window = overlay.AddComponent<uikit::ModalWindow>();

  ui::Image& panel = Panel(overlay, "Panel", UiRect::Centered(options.size));
  engine::GameObject& box = panel.gameObject();
  const float pad = kSpacing.panelPadding;
  // With neither caption the height is 0: the button row is not built and the description reaches
  // down into its place.
  const float buttonsHeight = options.confirmCaption.empty() && options.cancelCaption.empty() ? 0 : kSpacing.controlHeight;
  // The title keeps clear of the corner's ×.
  ui::Text& heading =
      Label(box, "Title", title, TextStyle::Heading, UiRect::At({0.5f, 1}, {0, -pad}, {options.size.x - 2 * (pad + 72), 64}), ui::TextAnchor::MiddleCenter);
  heading.SetColor(kColors.accent);
  ui::Text& description = Label(box, "Description", "", TextStyle::Body,
                                UiRect::Fill(pad + 16, pad + 16, pad + 64 + kSpacing.gap, pad + buttonsHeight + kSpacing.gap),
                                ui::TextAnchor::MiddleCenter);
  // The title is given to the window as well as to the label, so the two agree from the start.
  window.SetTitle(title);
  window.SetTitleLabel(&heading);
  window.SetDescriptionLabel(&description);

  ui::Button* confirm = nullptr;
  ui::Button* cancel = nullptr;
  // The row has a fixed height and sits one padding above the panel's lower edge. Cancel is
  // created before Confirm, which puts it first in the row.
  if (buttonsHeight > 0) {
    engine::GameObject& row = Child(box, "Buttons", UiRect::Bottom(buttonsHeight, pad));
    auto& group = row.AddComponent<ui::HorizontalLayoutGroup>();
    group.SetSpacing(kSpacing.gap * 2);
    group.SetChildAlignment(ui::TextAnchor::MiddleCenter);
    group.SetChildControl(true, true);
    group.SetChildForceExpand(false, true);
    if (!options.cancelCaption.empty()) {
      // The button member is a reference, so its address is that of the component in the scene and
      // stays valid after the temporary result is gone.
      cancel = &Button(row, "Cancel", options.cancelCaption, ButtonStyle::Secondary, UiRect::Item({kSpacing.buttonWidth, -1})).button;
      window.SetCancelButton(cancel);
    }
    if (!options.confirmCaption.empty()) {
      confirm = &Button(row, "Confirm", options.confirmCaption, ButtonStyle::Primary, UiRect::Item({kSpacing.buttonWidth, -1})).button;
      window.SetConfirmButton(confirm);
    }
  }
  ui::Button* close = nullptr;
  if (options.closeCross) {
    // The cross reaches 20 + 60 = 80 in from the right edge, while the centred title leaves pad +
    // 72 free on each side. They stay apart as long as the padding is at least 8.
    ThemedButton cross = Button(box, "Close", "×", ButtonStyle::Secondary, UiRect::At({1, 1}, {-20, -20}, {60, 60}));
    cross.caption.SetFontSize(36);
    close = &cross.button;
    // The handler holds a reference that turns empty when the window is destroyed, instead of a
    // pointer that could dangle. It only hides the window and does not act as the cancel button.
    close->onClick.Add([modal = engine::Ref<uikit::ModalWindow>(&window)] {
      if (modal) modal->Hide();
    });
  }
  // Done last, when all parts are connected, so the window is never visible half built.
  overlay.SetActive(false);
  return ThemedModal{window, box, heading, description, confirm, cancel, close};
}

// Makes a small panel near the lower edge of its parent that shows one text for the given seconds.
uikit::Notification& UiFactory::Notice(engine::GameObject& parent, std::string name, std::string_view text, double seconds) const {
  ui::Image& box = Panel(parent, std::move(name), UiRect::At({0.5f, 0}, {0, 48}, {560, 84}));
  // The notice lies over other controls, so presses have to pass through its box to them.
  box.SetRaycastTarget(false);
  auto& notice = box.gameObject().AddComponent<uikit::Notification>();
  ui::Text& label = Label(box.gameObject(), "Text", text, TextStyle::Body, UiRect::Fill(16), ui::TextAnchor::MiddleCenter);
  // The label is attached before the description is set, so the text has a place to go.
  notice.SetDescriptionLabel(&label);
  notice.SetDescription(text);
  notice.SetDisplayTime(seconds);
  box.gameObject().SetActive(false);
  return notice;
}

// Covers the whole parent with a dimmed layer that takes the pointer input. It has no button, so
// the code that shows it must also hide it.
engine::GameObject& UiFactory::Blocker(engine::GameObject& parent, std::string name, std::string_view text) const {
  engine::GameObject& overlay = Child(parent, std::move(name), UiRect::Fill());
  auto& dim = overlay.AddComponent<ui::Image>();
  dim.SetSprite(SpriteAt(ClientTheme::kSprites.white));
  dim.SetColor(kColors.overlay);
  ui::Image& box = Panel(overlay, "Box", UiRect::Centered({520, 140}));
  Label(box.gameObject(), "Text", text, TextStyle::Heading, UiRect::Fill(), ui::TextAnchor::MiddleCenter);
  overlay.SetActive(false);
  return overlay;
}

// Builds a strip of buttons above a stack of pages that fill the same area. The buttons and pages
// in the result are in the order of the captions, so one index fits both.
UiFactory::ThemedTabs UiFactory::Tabs(engine::GameObject& parent, std::string name, const std::vector<std::string>& captions,
                                      const UiRect& rect, float tabWidth, float stripHeight) const {
  engine::GameObject& root = Child(parent, std::move(name), rect);
  auto& view = root.AddComponent<uikit::TabView>();
  engine::GameObject& strip = Row(root, "Strip", UiRect::Top(stripHeight), kSpacing.smallGap);
  auto* group = strip.GetComponent<ui::HorizontalLayoutGroup>();
  // Replaces the setting made by Row. A positive tabWidth gives tabs of that width lined up from
  // the left; 0 or less lets them share the whole strip.
  group->SetChildForceExpand(tabWidth <= 0, true);
  group->SetChildAlignment(ui::TextAnchor::MiddleLeft);
  // The pages begin below the strip and one gap: with a strip of 64 and a gap of 16 they start 80
  // from the top.
  engine::GameObject& pages = Node(root, "Pages", UiRect::Fill(0, 0, stripHeight + kSpacing.gap, 0));
  ThemedTabs tabs{view, {}, {}};
  std::vector<engine::Ref<ui::Image>> backgrounds;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    ThemedButton tab = Button(strip, "Tab" + std::to_string(i), captions[i], ButtonStyle::Secondary,
                              tabWidth > 0 ? UiRect::Item({tabWidth, -1}) : UiRect::Item(-1));
    engine::GameObject& page = Node(pages, "Page" + std::to_string(i), UiRect::Fill());
    view.AddTab(captions[i], &page, &tab.button);
    tabs.buttons.push_back(&tab.button);
    tabs.pages.push_back(&page);
    backgrounds.emplace_back(&tab.background);
  }
  // Runs long after this method has returned, so it captures everything by value. Both sprites are
  // loaded once here and not on every change, and a background that has been destroyed is skipped.
  auto restyle = [backgrounds, current = engine::Ref<ui::Sprite>(SpriteAt(ButtonSprite(ButtonStyle::Accent))),
                  other = engine::Ref<ui::Sprite>(SpriteAt(ButtonSprite(ButtonStyle::Secondary)))](int shown) {
    for (std::size_t i = 0; i < backgrounds.size(); ++i) {
      if (ui::Image* background = backgrounds[i].get()) background->SetSprite(static_cast<int>(i) == shown ? current.get() : other.get());
    }
  };
  // The handler is added only after the tabs exist, so the tab that is current already has to be
  // coloured by a direct call.
  restyle(view.currentTab());
  view.onTabChanged.Add(restyle);
  return tabs;
}

// Uses a read-only input field instead of a label and hands it to a GameVersionText component on
// the same object.
ui::InputField& UiFactory::VersionBox(engine::GameObject& parent, const UiRect& rect) const {
  ui::InputField& field = Input(parent, "Version", "", rect, UiInputOptions::ReadOnly()).field;
  field.textComponent()->SetFontSize(ClientTheme::kFonts.caption);
  field.gameObject().AddComponent<GameVersionText>().inputField = &field;
  return field;
}

uikit::SpriteSelector& UiFactory::Selector(engine::GameObject& parent, std::string name, const UiRect& rect) const {
  engine::GameObject& root = Child(parent, std::move(name), rect);
  auto& selector = root.AddComponent<uikit::SpriteSelector>();
  const float arrow = 64;
  // The picture leaves room for one arrow and one gap on each side: with a gap of 16 that is 64 +
  // 16 = 80, so the arrows never cover it.
  auto& picture = Child(root, "Picture", UiRect::Fill(arrow + kSpacing.gap, arrow + kSpacing.gap, 0, 0)).AddComponent<ui::Image>();
  // Pictures of different shapes are fitted into the same area without being distorted.
  picture.SetPreserveAspect(true);
  picture.SetRaycastTarget(false);
  ThemedButton previous = Button(root, "Previous", "◀", ButtonStyle::Secondary, UiRect::At({0, 0.5f}, {}, {arrow, arrow}));
  ThemedButton next = Button(root, "Next", "▶", ButtonStyle::Secondary, UiRect::At({1, 0.5f}, {}, {arrow, arrow}));
  // The selector is connected last, once the picture and both buttons exist.
  selector.SetImage(&picture);
  selector.SetPreviousButton(&previous.button);
  selector.SetNextButton(&next.button);
  return selector;
}
