#include "PokerClientScene.h"

#include <array>
#include <functional>
#include <cmath>
#include <string>
#include <string_view>

#include "Chat/ChatWindowBuilder.h"
#include "Chat/SeatChatBubbles.h"
#include "Client/ClientTheme.h"
#include "Client/PlayerActionMessageGUI.h"
#include "Client/Poker/PokerApproveGUI.h"
#include "Client/Poker/PokerCardGUI.h"
#include "Client/Poker/PokerChipGUI.h"
#include "Client/Poker/PokerControlsGUI.h"
#include "Client/Poker/PokerGeneralGUI.h"
#include "Client/Poker/PokerJoinSwaraGUI.h"
#include "Client/Poker/PokerPlayerGUI.h"
#include "Client/Poker/PokerRaiseGUI.h"
#include "Client/Poker/PokerSliderButtons.h"
#include "Client/Poker/PokerSoundsManager.h"
#include "Client/Poker/PokerTableGUI.h"
#include "Client/Poker/ShrinkToFitText.h"
#include "Client/Poker/UniformTextSize.h"
#include "Client/UiFactory.h"
#include "Client/UiRect.h"
#include "Core/TableGameMode.h"
#include "Networking/ClientNetworkReferencer.h"
#include "audio/AudioClip.h"
#include "audio/AudioSource.h"
#include "content/GameContent.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "sounds/TableSounds.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/HorizontalLayoutGroup.h"
#include "ui/Image.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "uikit/ModalWindow.h"
#include "uikit/ProgressBar.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;

// The look of the table scene.
namespace look {
constexpr Color kText = ClientTheme::kColors.text;
constexpr Color kTextDim = ClientTheme::kColors.textSecondary;
constexpr Color kGold = ClientTheme::kColors.accent;
constexpr Color kError = ClientTheme::kColors.error;
constexpr Color kPlate{0.07f, 0.09f, 0.085f, 0.88f};
constexpr Color kFallen{0.55f, 0.58f, 0.6f, 1};
constexpr Color kRaise{0.93f, 0.55f, 0.18f, 1};
constexpr Color kMatch{0.22f, 0.56f, 0.9f, 1};
constexpr Color kAllIn{0.86f, 0.2f, 0.24f, 1};
constexpr Color kDarkCheck{0.56f, 0.36f, 0.82f, 1};
constexpr Color kTurn{0.36f, 0.84f, 0.5f, 1};
constexpr Color kReturn{0.96f, 0.6f, 0.2f, 1};
constexpr int kBody = ClientTheme::kFonts.body;
constexpr int kCaption = ClientTheme::kFonts.caption;
constexpr int kSmall = 19;
// Where the seats stand: an ellipse around the table's centre.
constexpr Vector2 kTableCentre{0, 10};
constexpr Vector2 kTableSize{1720, 968};
constexpr float kSeatRadiusX = 800;
constexpr float kSeatRadiusY = 390;
// A seat's bet chip stands this far from the centre towards the seat.
constexpr float kChipReach = 0.5f;
constexpr float kBetChipSize = 72;
// The table's bank chip (the swara bank's at the same place) and the caption under it.
const Vector2 kBankPlace = kTableCentre + Vector2{0, 130};
constexpr float kBankChipSize = 104;
struct Area {
  Vector2 centre;
  Vector2 half;
};
const Area kBankArea{kBankPlace + Vector2{0, -17.5f}, {80, 69.5f}};
constexpr Vector2 kSeatSize{250, 236};
constexpr Vector2 kCardSize{76, 106};
// How far above or below a seat's centre its chat bubbles stand: beyond the badge above and the
// bars below.
constexpr float kBubbleReach = 168;
// The bottom seat, where the local player sits, is drawn larger.
constexpr float kBottomSeatScale = 1.2f;
}  // namespace look

// Small builders of the scene's widgets.
class Kit {
 public:
  using Style = UiFactory::ButtonStyle;

  explicit Kit(const engine::Resources& resources) : resources_(resources), factory_(resources) {}

  const UiFactory& factory() const { return factory_; }

  ui::Sprite* Sprite(std::string_view path) const { return resources_.Load<ui::Sprite>(std::string(path)); }
  audio::AudioClip* Clip(std::string_view path) const { return resources_.Load<audio::AudioClip>(std::string(path)); }

  // A child at `position` from the parent's centre (or from `anchor` of the parent, which is
  // also the child's pivot).
  static GameObject& Place(GameObject& parent, std::string name, Vector2 position, Vector2 size, Vector2 anchor = {0.5f, 0.5f}) {
    GameObject& object = parent.CreateChild(std::move(name));
    object.transform().SetAnchors(anchor, anchor);
    object.transform().SetPivot(anchor);
    object.transform().SetAnchoredPosition(position);
    object.transform().SetSizeDelta(size);
    return object;
  }
  static GameObject& Fill(GameObject& parent, std::string name) {
    GameObject& object = parent.CreateChild(std::move(name));
    object.transform().SetAnchors({0, 0}, {1, 1});
    object.transform().SetSizeDelta({0, 0});
    return object;
  }

  ui::Image& Picture(GameObject& object, std::string_view sprite, Color color = Color::White(), bool sliced = false) const {
    auto& image = object.AddComponent<ui::Image>();
    image.SetSprite(sprite.empty() ? nullptr : Sprite(sprite));
    image.SetColor(color);
    if (sliced) image.SetType(ui::ImageType::Sliced);
    image.SetRaycastTarget(false);
    return image;
  }
  ui::Image& Plate(GameObject& object, Color color = look::kPlate) const { return Picture(object, "frames/panel", color, true); }
  ui::Image& Pill(GameObject& object, Color color) const { return Picture(object, "frames/bubble", color, true); }

  static ui::Text& Label(GameObject& object, std::string_view text, int size, Color color = look::kText,
                         ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter, bool bold = false) {
    auto& label = object.AddComponent<ui::Text>();
    label.SetText(text);
    label.SetFontSize(size);
    label.SetColor(color);
    label.SetAlignment(alignment);
    label.SetBold(bold);
    return label;
  }
  // A one-line label that shrinks its font to stay inside its rectangle.
  static ui::Text& Number(GameObject& object, int size, Color color = look::kText, ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter,
                          bool bold = true) {
    ui::Text& label = Label(object, "", size, color, alignment, bold);
    label.SetWrap(false);
    auto& fitter = object.AddComponent<ShrinkToFitText>();
    fitter.maxFontSize = size;
    fitter.minFontSize = 8;
    return label;
  }

  // A themed button whose caption shrinks to fit it.
  ui::Button& Button(GameObject& parent, std::string name, Vector2 position, Vector2 size, Style style, std::string_view text,
                     int fontSize = look::kCaption, Vector2 anchor = {0.5f, 0.5f}) const {
    UiFactory::ThemedButton themed = factory_.Button(parent, std::move(name), text, style, UiRect::At(anchor, position, size));
    themed.caption.SetFontSize(fontSize);
    auto& fitter = themed.caption.gameObject().AddComponent<ShrinkToFitText>();
    fitter.maxFontSize = fontSize;
    return themed.button;
  }

  // A slider over the track's width with a gold fill and a round handle.
  ui::Slider& Slider(GameObject& parent, Vector2 position, float width) const {
    GameObject& object = Place(parent, "Slider", position, {width, 22});
    ui::Image& track = Picture(object, "frames/bar", Color{1, 1, 1, 0.18f}, true);
    track.SetRaycastTarget(true);
    GameObject& fill = Fill(object, "Fill");
    Picture(fill, "frames/bar", look::kGold, true);
    // The handle's height follows the track's: 22 more make it a 44 × 44 disc.
  GameObject& handle = Place(object, "Handle", {0, 0}, {44, 22});
    Picture(handle, "frames/circle", Color::White());
    auto& slider = object.AddComponent<ui::Slider>();
    slider.SetTargetGraphic(&track);
    slider.SetWholeNumbers(true);
    slider.SetFillRect(&fill);
    slider.SetHandleRect(&handle);
    return slider;
  }

  // A row "caption ....... number" across a window; returns the number's label.
  static ui::Text& ValueRow(GameObject& parent, std::string_view caption, float y) {
    constexpr float kWidth = 700;
    GameObject& row = Place(parent, std::string(caption), {0, y}, {kWidth, 40});
    Label(Place(row, "Caption", {0, 0}, {kWidth * 0.62f, 40}, {0, 0.5f}), caption, look::kBody, look::kTextDim, ui::TextAnchor::MiddleLeft);
    return Number(Place(row, "Value", {0, 0}, {kWidth * 0.36f, 40}, {1, 0.5f}), look::kBody, look::kText, ui::TextAnchor::MiddleRight);
  }

  // A dimmed full-screen window of the theme with a title and its buttons; hidden.
  UiFactory::ThemedModal Window(GameObject& parent, std::string name, std::string_view title, const UiModalOptions& options) const {
    return factory_.Modal(parent, std::move(name), title, options);
  }
  // A message window: a description and one or two buttons.
  uikit::ModalWindow& Message(GameObject& parent, std::string name, std::string_view title, std::string_view description,
                              const UiModalOptions& options) const {
    UiFactory::ThemedModal modal = Window(parent, std::move(name), title, options);
    modal.window.SetDescription(description);
    return modal.window;
  }

 private:
  const engine::Resources& resources_;
  UiFactory factory_;
};

template <class Handler>
void OnClick(ui::Button& button, Handler handler) {
  button.onClick.Add(std::move(handler));
}

// A button action on a component of the scene, once it is there.
template <class T>
std::function<void()> Call(T& component, void (T::*action)()) {
  return [target = engine::Ref<T>(&component), action] {
    if (T* live = target.get()) (live->*action)();
  };
}

// The chip with its number: the bet chip of a seat and the table's three chips.
void BuildChip(const Kit& kit, GameObject& root, float size) {
  root.transform().SetSizeDelta({size, size});
  kit.Picture(root, content::GameContent::kChipPath);
  auto& chip = root.AddComponent<PokerChipGUI>();
  chip.valueText = &Kit::Number(Kit::Place(root, "Value", {0, 0}, {size * 0.62f, size * 0.34f}), static_cast<int>(size * 0.3f), Color::White());
}

// One card slot: a back in the hidden pose (a small pile) or fanned out in the shown pose.
void BuildCard(const Kit& kit, GameObject& parent, PokerPlayerGUI& seat, int index) {
  GameObject& object = Kit::Place(parent, "Card" + std::to_string(index), {0, 0}, look::kCardSize);
  auto& image = kit.Picture(object, content::GameContent::kCardBackPath);
  auto& card = object.AddComponent<PokerCardGUI>();
  card.rectTransform = &object.transform();
  card.image = &image;
  const float side = static_cast<float>(index - 1);
  card.hiddenPos = {side * 5, -side * side * 2, 0};
  card.hiddenRot = {0, 0, -side * 3};
  card.shownPos = {side * 56, -side * side * 7, 0};
  card.shownRot = {0, 0, -side * 11};
  object.transform().SetAnchoredPosition({card.hiddenPos.x, card.hiddenPos.y});
  object.transform().SetLocalEulerAngles(card.hiddenRot);
  seat.cards.emplace_back(&card);
}

// Where a chat bubble of `size` stands in a seat view built on its anchor: on the seat's side
// towards the table's middle (beside a seat at the table's ends, above the bottom seats and
// below the top ones), so that it stays on the felt, clear of the seat's cards and badge, and
// never meets a neighbour's bubble. The seat's bet chip stands on that side too: a bubble that
// would cover it moves: at the table's ends past the chip towards the table's middle line; at the
// top and bottom beside the seat or past the chip, outwards first (the seats' middle is where the
// neighbours' bubbles meet); never onto a seat or the bank.
Vector2 BubblePlace(const GameObject& seat, Vector2 size) {
  const GameObject* anchor = seat.parent();
  const Vector2 at = anchor != nullptr ? anchor->transform().anchoredPosition() - look::kTableCentre : Vector2{0, -1};
  const float across = at.x / look::kSeatRadiusX;
  const float upDown = at.y / look::kSeatRadiusY;
  Vector2 place{0, upDown > 0 ? -look::kBubbleReach : look::kBubbleReach};
  if (std::abs(across) > 0.5f) {
    const float reach = look::kSeatSize.x / 2 + size.x / 2 + 12;
    place = {across > 0 ? -reach : reach, -42};
  }

  // What the bubble must keep off, in the seat's own units (the bottom seat is drawn larger).
  struct Box {
    Vector2 centre;
    Vector2 half;
  };
  constexpr float kGap = 8;
  const float scale = anchor != nullptr ? anchor->transform().localScale().x : 1.0f;
  const auto local = [&](Vector2 tablePoint) { return (tablePoint - at) * (1 / scale); };
  const float chipHalf = look::kBetChipSize / 2 / scale + kGap;
  const Vector2 chip = local(at * look::kChipReach);
  std::vector<Box> keepOff{
      {{0, 0}, look::kSeatSize * 0.5f},
      {chip, {chipHalf, chipHalf}},
      {local(look::kBankArea.centre - look::kTableCentre), look::kBankArea.half * (1 / scale) + Vector2{kGap, kGap}},
  };
  // The other seats of the table (the anchors in use are the active ones).
  if (anchor != nullptr && anchor->parent() != nullptr) {
    for (const GameObject* other : anchor->parent()->children()) {
      if (other == anchor || !other->activeSelf() || other->name().rfind("Seat", 0) != 0) continue;
      const float otherScale = other->transform().localScale().x;
      keepOff.push_back({local(other->transform().anchoredPosition() - look::kTableCentre), look::kSeatSize * (0.5f * otherScale / scale)});
    }
  }
  // The first box the bubble at `p` would cover, or null.
  const auto blocker = [&](Vector2 p) -> const Box* {
    for (const Box& box : keepOff) {
      if (std::abs(p.x - box.centre.x) < size.x / 2 + box.half.x && std::abs(p.y - box.centre.y) < size.y / 2 + box.half.y) return &box;
    }
    return nullptr;
  };
  if (blocker(place) == nullptr) return place;
  // Past the chip up or down; sideways past whatever stands in the way, but never across the seat.
  const float towardsMiddle = at.y > 0 ? -1.0f : at.y < 0 ? 1.0f : -1.0f;
  const float pastY = chipHalf + size.y / 2 + 0.5f;
  const auto sideways = [&](float direction) {
    Vector2 p = place;
    for (std::size_t step = 0; step < keepOff.size(); ++step) {
      const Box* box = blocker(p);
      if (box == nullptr) break;
      if (box == &keepOff[0]) return place;
      p.x = box->centre.x + direction * (box->half.x + size.x / 2 + 0.5f);
    }
    return p;
  };
  // Outwards: away from the table's middle line across (to the left for a seat on it).
  const float outwards = at.x > 0 ? 1.0f : -1.0f;
  const Vector2 past{place.x, chip.y + towardsMiddle * pastY};
  const Vector2 back{place.x, chip.y - towardsMiddle * pastY};
  // Beside the seat, as at the table's ends (a top or bottom seat between its neighbours' bubbles).
  const float besideX = (look::kSeatSize.x + size.x) / 2 + 12;
  std::vector<Vector2> candidates;
  if (std::abs(across) > 0.5f) {
    candidates = {past, back, sideways(-outwards), sideways(outwards)};
  } else {
    candidates = {{outwards * besideX, -42}, sideways(outwards), past, {-outwards * besideX, -42}, sideways(-outwards), back};
  }
  for (const Vector2 candidate : candidates) {
    if (blocker(candidate) == nullptr) return candidate;
  }
  return place;
}

// One seat view: the player's avatar, name, balance, cards, marks, bars and bubbles; the
// reserve look; the free-seat button.
void BuildSeat(const Kit& kit, GameObject& root) {
  root.SetName("PlayerGUI");
  root.transform().SetSizeDelta(look::kSeatSize);
  auto& seat = root.AddComponent<PokerPlayerGUI>();
  root.AddComponent<SeatChatBubbles>().seat = &seat;
  seat.fallenColor = look::kFallen;
  seat.raiseColor = look::kRaise;
  seat.matchColor = look::kMatch;
  seat.allInColor = look::kAllIn;
  seat.darkCheckColor = look::kDarkCheck;

  GameObject& glow = Kit::Place(root, "ActiveBackground", {0, -42}, {262, 128});
  kit.Pill(glow, Color{look::kGold.r, look::kGold.g, look::kGold.b, 0.85f});
  seat.activeBackground = &glow;

  GameObject& player = Kit::Fill(root, "Player");
  seat.playerGUI = &player;

  GameObject& cards = Kit::Place(player, "Cards", {0, 50}, {200, 110});
  seat.cardsParent = &cards;
  for (int i = 0; i < 3; ++i) BuildCard(kit, cards, seat, i);

  GameObject& badge = Kit::Place(player, "PointsBadge", {0, 108}, {118, 34});
  kit.Pill(badge, Color{0.12f, 0.12f, 0.14f, 0.92f});
  seat.pointsBadge = &badge;
  seat.pointsBadgeText = &Kit::Number(Kit::Place(badge, "Text", {0, 0}, {104, 30}), look::kCaption, look::kGold);

  GameObject& plate = Kit::Place(player, "Plate", {0, -42}, {250, 112});
  kit.Plate(plate);
  GameObject& avatarRing = Kit::Place(player, "AvatarRing", {-70, -42}, {104, 104});
  kit.Picture(avatarRing, "frames/circle", look::kGold);
  GameObject& avatar = Kit::Place(avatarRing, "Avatar", {0, 0}, {96, 96});
  seat.avatarImage = &kit.Picture(avatar, "");
  GameObject& offline = Kit::Place(avatarRing, "Disconnected", {0, 0}, {96, 96});
  kit.Picture(offline, "frames/circle", Color{0.22f, 0.24f, 0.25f, 1});
  Kit::Label(Kit::Fill(offline, "Text"), "Офлайн", look::kSmall, look::kTextDim);
  seat.avatarDisconnected = &offline;

  GameObject& info = Kit::Place(player, "Info", {48, -42}, {140, 92});
  seat.infoPanel = &info;
  seat.playerNicknameText = &Kit::Number(Kit::Place(info, "Nickname", {0, 18}, {136, 34}), look::kCaption, look::kText, ui::TextAnchor::MiddleLeft, false);
  seat.balanceText = &Kit::Number(Kit::Place(info, "Balance", {0, -18}, {136, 36}), look::kBody, look::kGold, ui::TextAnchor::MiddleLeft);

  GameObject& dealer = Kit::Place(player, "Dealer", {-22, -2}, {36, 36});
  kit.Picture(dealer, "frames/circle", Color::White());
  Kit::Label(Kit::Fill(dealer, "D"), "D", look::kCaption, Color{0.1f, 0.1f, 0.1f, 1}, ui::TextAnchor::MiddleCenter, true);
  seat.dealerIcon = &dealer;
  GameObject& dark = Kit::Place(player, "Dark", {-70, 16}, {82, 26});
  kit.Pill(dark, look::kDarkCheck);
  Kit::Label(Kit::Fill(dark, "Text"), "Темна", look::kSmall - 3, Color::White(), ui::TextAnchor::MiddleCenter, true);
  seat.darkBetIcon = &dark;

  auto bar = [&](const char* name, float y, float height, Color fillColor) {
    GameObject& object = Kit::Place(player, name, {0, y}, {236, height});
    kit.Picture(object, "frames/bar", Color{0, 0, 0, 0.5f}, true);
    GameObject& fill = Kit::Fill(object, "Fill");
    ui::Image& image = kit.Picture(fill, "frames/bar", fillColor);
    image.SetType(ui::ImageType::Filled);
    auto& progress = object.AddComponent<uikit::ProgressBar>();
    progress.SetForeground(&image);
    return &progress;
  };
  seat.turnProgressBar = bar("TurnBar", -106, 12, look::kTurn);
  seat.returnProgressBar = bar("ReturnBar", -120, 8, look::kReturn);

  // The action bubble: a dark plate whose edge and text take the action's colour.
  GameObject& message = Kit::Place(player, "Message", {48, 24}, {150, 40});
  auto& messageGui = message.AddComponent<PlayerActionMessageGUI>();
  messageGui.frameImage = &kit.Plate(message, look::kRaise);
  messageGui.messageText = &Kit::Label(Kit::Fill(message, "Text"), "", look::kCaption, look::kRaise, ui::TextAnchor::MiddleCenter, true);
  seat.message = &messageGui;

  // Over the winner's plate, below his cards, which the table looks at while the win shows.
  GameObject& win = Kit::Place(player, "WinBanner", {0, -52}, {254, 92});
  kit.Pill(win, look::kGold);
  Kit::Label(Kit::Place(win, "Caption", {0, 20}, {220, 30}), "ВИГРАШ", look::kCaption, Color{0.22f, 0.14f, 0.02f, 1}, ui::TextAnchor::MiddleCenter, true);
  seat.winValueText = &Kit::Number(Kit::Place(win, "Value", {0, -14}, {220, 46}), 38, Color{0.22f, 0.14f, 0.02f, 1});
  seat.winMessage = &win;

  GameObject& reserved = Kit::Fill(root, "Reserved");
  GameObject& reservedPlate = Kit::Place(reserved, "Plate", {0, -42}, {250, 112});
  kit.Plate(reservedPlate, Color{0.07f, 0.09f, 0.085f, 0.6f});
  GameObject& reservedRing = Kit::Place(reserved, "Ring", {-70, -42}, {96, 96});
  kit.Picture(reservedRing, "frames/circle", Color{0.3f, 0.33f, 0.32f, 1});
  Kit::Label(Kit::Place(reserved, "Text", {48, -42}, {140, 80}), "Очікує гру", look::kCaption, look::kTextDim);
  seat.reservedGUI = &reserved;

  GameObject& free = Kit::Fill(root, "Free");
  ui::Button& take = kit.Button(free, "TakeSeat", {0, -36}, {112, 112}, Kit::Style::Primary, "+", 56);
  Kit::Label(Kit::Place(free, "Caption", {0, -112}, {200, 30}), "Сісти", look::kCaption, look::kText);
  seat.freeGUI = &free;
  seat.freeSeatButton = &take;

  constexpr Vector2 kEmojiSize{84, 84};
  constexpr Vector2 kBubbleSize{250, 58};
  GameObject& emoji = Kit::Place(root, "Emoji", BubblePlace(root, kEmojiSize), kEmojiSize);
  seat.emojiImage = &kit.Picture(emoji, "");
  GameObject& chat = Kit::Place(root, "ChatBubble", BubblePlace(root, kBubbleSize), kBubbleSize);
  kit.Pill(chat, Color{0.97f, 0.96f, 0.92f, 1});
  seat.sentMessageText = &Kit::Number(Kit::Place(chat, "Text", {0, 0}, {232, 50}), look::kCaption, Color{0.1f, 0.1f, 0.1f, 1}, ui::TextAnchor::MiddleCenter, false);
  seat.sentMessageBox = &chat;
}

// Nine anchors around the table; a table of N seats spreads its first N evenly, seat 0 at the
// bottom and the others clockwise.
void BuildSeatAnchors(GameObject& parent, PokerTableGUI& view) {
  std::vector<PokerTableGUI::PlayerPosition> positions;
  for (int i = 0; i < PokerClientScene::kMaxSeats; ++i) {
    GameObject& items = Kit::Place(parent, "Items" + std::to_string(i), {0, 0}, {80, 80});
    positions.push_back({nullptr, &items});
  }
  for (int i = 0; i < PokerClientScene::kMaxSeats; ++i) {
    positions[static_cast<std::size_t>(i)].playerPosition = &Kit::Place(parent, "Seat" + std::to_string(i), {0, 0}, look::kSeatSize);
  }
  view.playerPositionsPoker36 = positions;
  view.playerPositionsPoker21 = positions;
  view.arrangeSeats = [positions](TableGameMode, int seats) {
    // Only the anchors in use are active: a seat's bubbles keep off the other seats in use.
    for (int i = 0; i < static_cast<int>(positions.size()); ++i) {
      if (positions[static_cast<std::size_t>(i)].playerPosition) positions[static_cast<std::size_t>(i)].playerPosition->SetActive(i < seats);
    }
    for (int i = 0; i < seats && i < static_cast<int>(positions.size()); ++i) {
      const double angle = -1.5707963267948966 - 6.283185307179586 * i / seats;
      const Vector2 offset{static_cast<float>(std::cos(angle)) * look::kSeatRadiusX, static_cast<float>(std::sin(angle)) * look::kSeatRadiusY};
      const auto& anchor = positions[static_cast<std::size_t>(i)];
      if (anchor.playerPosition) {
        anchor.playerPosition->transform().SetAnchoredPosition(look::kTableCentre + offset);
        const float scale = i == 0 ? look::kBottomSeatScale : 1.0f;
        anchor.playerPosition->transform().SetLocalScale({scale, scale, 1});
      }
      if (anchor.itemsPosition) anchor.itemsPosition->transform().SetAnchoredPosition(look::kTableCentre + offset * look::kChipReach);
    }
  };
}

// A window row of a slider with its minus and plus buttons, the chosen amount above it and the
// bounds below.
ui::Slider& AmountSlider(const Kit& kit, GameObject& panel, float y, ui::Text*& minLabel, ui::Text*& maxLabel) {
  GameObject& row = Kit::Place(panel, "Amount", {0, y}, {640, 120});
  ui::Slider& slider = kit.Slider(row, {0, -4}, 440);
  auto& buttons = row.AddComponent<PokerSliderButtons>();
  buttons.slider = &slider;
  OnClick(kit.Button(row, "Minus", {-280, -4}, {64, 64}, Kit::Style::Secondary, "−", 40), Call(buttons, &PokerSliderButtons::Decrement));
  OnClick(kit.Button(row, "Plus", {280, -4}, {64, 64}, Kit::Style::Secondary, "+", 40), Call(buttons, &PokerSliderButtons::Increment));
  ui::Text& chosen = Kit::Number(Kit::Place(row, "Chosen", {0, 44}, {300, 44}), 38, look::kGold);
  engine::Ref<ui::Text> chosenRef = &chosen;
  slider.onValueChanged.Add([chosenRef](float value) {
    if (!chosenRef) return;
    chosenRef->SetText(std::to_string(static_cast<long>(value)));
    ShrinkToFitText::FitIfPresent(*chosenRef);
  });
  minLabel = &Kit::Number(Kit::Place(row, "Min", {-220, -44}, {200, 30}), look::kSmall, look::kTextDim, ui::TextAnchor::MiddleLeft, false);
  maxLabel = &Kit::Number(Kit::Place(row, "Max", {220, -44}, {200, 30}), look::kSmall, look::kTextDim, ui::TextAnchor::MiddleRight, false);
  return slider;
}

// The countdown in the window's top right corner, beside the title.
ui::Text& Timer(GameObject& panel) {
  GameObject& timer = Kit::Place(panel, "Timer", {-40, -50}, {96, 52}, {1, 1});
  return Kit::Number(timer, 36, look::kGold, ui::TextAnchor::MiddleRight);
}

GameObject& Notice(GameObject& panel, float y, std::string_view text) {
  GameObject& notice = Kit::Place(panel, "Notice", {0, y}, {640, 70});
  Kit::Label(notice, text, look::kBody, look::kError);
  notice.SetActive(false);
  return notice;
}

PokerRaiseGUI& BuildRaiseWindow(const Kit& kit, GameObject& parent) {
  UiFactory::ThemedModal modal =
      kit.Window(parent, "RaiseWindow", "Підвищення ставки", UiModalOptions::ConfirmOrCancel("Підняти", "Скасувати").Sized({920, 620}));
  GameObject& panel = modal.panel;
  auto& raise = modal.window.gameObject().AddComponent<PokerRaiseGUI>();
  raise.modalWindow = &modal.window;
  raise.timerText = &Timer(panel);
  raise.playerBetText = &Kit::ValueRow(panel, "Ваша ставка", 150);
  raise.tableBetText = &Kit::ValueRow(panel, "Ставка за столом", 106);
  raise.tableBlindText = &Kit::ValueRow(panel, "Блайнд", 62);
  ui::Text* minLabel = nullptr;
  ui::Text* maxLabel = nullptr;
  raise.raiseSlider = &AmountSlider(kit, panel, -84, minLabel, maxLabel);
  raise.minRaiseText = minLabel;
  raise.maxRaiseText = maxLabel;
  modal.window.onConfirm.Add(Call(raise, &PokerRaiseGUI::Raise));
  modal.window.onCancel.Add(Call(raise, &PokerRaiseGUI::Cancel));
  return raise;
}

// What the buy-in and swara windows share: the account and table rows, a fourth row, the
// amount slider, the notice for an account that cannot pay, the countdown and the confirm
// button (the window's own).
template <class Window>
void BuildBuyInWindow(const Kit& kit, Window& window, const UiFactory::ThemedModal& modal, std::string_view fourthCaption,
                      engine::Ref<ui::Text> Window::*fourthRow, std::string_view notice) {
  GameObject& panel = modal.panel;
  window.modalWindow = &modal.window;
  window.timerText = &Timer(panel);
  window.totalBalanceText = &Kit::ValueRow(panel, "На рахунку", 180);
  window.gameBalanceText = &Kit::ValueRow(panel, "На столі", 136);
  window.tableBuyinText = &Kit::ValueRow(panel, "Найменший внесок", 92);
  window.*fourthRow = &Kit::ValueRow(panel, fourthCaption, 48);
  ui::Text* minLabel = nullptr;
  ui::Text* maxLabel = nullptr;
  window.balanceSlider = &AmountSlider(kit, panel, -96, minLabel, maxLabel);
  window.minBalanceText = minLabel;
  window.maxBalanceText = maxLabel;
  window.insufficientFundsNotice = &Notice(panel, -96, notice);
  window.approveButton = modal.confirm;
  modal.window.onConfirm.Add(Call(window, &Window::Approve));
}

PokerApproveGUI& BuildApproveWindow(const Kit& kit, GameObject& parent) {
  const UiModalOptions options{"Внести", {}, false, {920, 680}};
  UiFactory::ThemedModal modal = kit.Window(parent, "ApproveWindow", "Гроші на стіл", options);
  auto& approve = modal.window.gameObject().AddComponent<PokerApproveGUI>();
  BuildBuyInWindow(kit, approve, modal, "Блайнд", &PokerApproveGUI::tableBlindText, "На рахунку недостатньо коштів для найменшого внеску за цим столом.");
  // Beside the confirm button: the skip or the leave button, as the window decides.
  GameObject& buttons = *modal.confirm->gameObject().parent();
  const UiRect item = UiRect::Item({ClientTheme::kSpacing.buttonWidth, -1});
  UiFactory::ThemedButton skip = kit.factory().Button(buttons, "Skip", "Без поповнення", Kit::Style::Secondary, item);
  UiFactory::ThemedButton leave = kit.factory().Button(buttons, "Leave", "Покинути місце", Kit::Style::Danger, item);
  skip.button.gameObject().SetAsFirstSibling();
  leave.button.gameObject().SetAsFirstSibling();
  OnClick(skip.button, Call(approve, &PokerApproveGUI::DeclineSkip));
  OnClick(leave.button, Call(approve, &PokerApproveGUI::DeclineLeave));
  approve.declineSkipButton = &skip.button.gameObject();
  approve.declineLeaveButton = &leave.button.gameObject();
  return approve;
}

PokerJoinSwaraGUI& BuildJoinSwaraWindow(const Kit& kit, GameObject& parent) {
  UiFactory::ThemedModal modal =
      kit.Window(parent, "JoinSwaraWindow", "Участь у сварі", UiModalOptions::ConfirmOrCancel("Увійти", "Не зараз").Sized({920, 680}));
  auto& swara = modal.window.gameObject().AddComponent<PokerJoinSwaraGUI>();
  BuildBuyInWindow(kit, swara, modal, "Вартість участі", &PokerJoinSwaraGUI::joinCostText, "На рахунку недостатньо коштів, щоб увійти у свару.");
  modal.window.onCancel.Add(Call(swara, &PokerJoinSwaraGUI::Decline));
  return swara;
}

// The local player's controls along the bottom of the screen.
PokerControlsGUI& BuildControls(const Kit& kit, GameObject& parent, GameObject& windows) {
  GameObject& root = Kit::Fill(parent, "Controls");
  auto& controls = root.AddComponent<PokerControlsGUI>();
  auto bind = [&controls](void (PokerControlsGUI::*action)()) { return Call(controls, action); };

  GameObject& notSeated = Kit::Place(root, "NotInTable", {0, 40}, {900, 60}, {0.5f, 0});
  kit.Pill(notSeated, Color{0, 0, 0, 0.45f});
  Kit::Label(notSeated, "Оберіть вільне місце за столом", look::kBody, look::kText);
  controls.notInTableControls = &notSeated;

  GameObject& seated = Kit::Fill(root, "InTable");
  controls.inTableControls = &seated;
  GameObject& inGame = Kit::Fill(seated, "InGame");
  controls.inGameUI = &inGame;

  GameObject& turn = Kit::Place(inGame, "Turn", {-24, 30}, {860, 84}, {1, 0});
  auto& row = turn.AddComponent<ui::HorizontalLayoutGroup>();
  row.SetSpacing(8);
  row.SetChildAlignment(ui::TextAnchor::MiddleRight);
  row.SetChildControl(false, false);
  row.SetChildForceExpand(false, false);
  // The move captions read as one row: one size, the largest that fits the longest.
  turn.AddComponent<UniformTextSize>();
  controls.turnUI = &turn;
  struct Move {
    const char* name;
    const char* text;
    Kit::Style style;
    void (PokerControlsGUI::*action)();
    engine::Ref<GameObject> PokerControlsGUI::*field;
  };
  const Move moves[] = {
      {"ViewCards", "Карти", Kit::Style::Info, &PokerControlsGUI::ViewCardsClicked, &PokerControlsGUI::viewCardsButton},
      {"DarkCheck", "Темна", Kit::Style::Info, &PokerControlsGUI::DarkCheckClicked, &PokerControlsGUI::darkCheckButton},
      {"Fall", "Пас", Kit::Style::Danger, &PokerControlsGUI::FallClicked, &PokerControlsGUI::fallButton},
      {"Match", "Зрівняти", Kit::Style::Primary, &PokerControlsGUI::MatchClicked, &PokerControlsGUI::matchButton},
      {"Raise", "Підняти", Kit::Style::Accent, &PokerControlsGUI::RaiseClicked, &PokerControlsGUI::raiseButton},
      {"AllIn", "Ва-банк", Kit::Style::Danger, &PokerControlsGUI::AllInClicked, &PokerControlsGUI::allInButton},
  };
  for (const Move& move : moves) {
    ui::Button& button = kit.Button(turn, move.name, {0, 0}, {128, 78}, move.style, move.text, look::kCaption);
    OnClick(button, bind(move.action));
    controls.*move.field = &button.gameObject();
  }

  // Beside the chat button of the bottom left corner.
  ui::Button& addBalance = kit.Button(inGame, "AddBalance", {220, 24}, {240, 68}, Kit::Style::Info, "Поповнити", look::kBody, {0, 0});
  OnClick(addBalance, bind(&PokerControlsGUI::AddBalanceClicked));
  controls.addBalanceButton = &addBalance.gameObject();

  GameObject& swara = Kit::Place(inGame, "SwaraJoin", {-24, 30}, {760, 84}, {1, 0});
  kit.Pill(swara, Color{0, 0, 0, 0.55f});
  controls.swaraJoinText = &Kit::Label(Kit::Place(swara, "Text", {20, 0}, {370, 76}, {0, 0.5f}), "", look::kCaption, look::kGold,
                                       ui::TextAnchor::MiddleLeft);
  controls.swaraJoinTextPattern = "Свара! Участь коштує {0}";
  OnClick(kit.Button(swara, "Accept", {-190, 0}, {170, 70}, Kit::Style::Accent, "Увійти", look::kCaption, {1, 0.5f}), bind(&PokerControlsGUI::AcceptSwaraJoinClicked));
  OnClick(kit.Button(swara, "Refuse", {-8, 0}, {170, 70}, Kit::Style::Secondary, "Відмовитись", look::kCaption, {1, 0.5f}),
          bind(&PokerControlsGUI::RefuseSwaraJoinClicked));
  controls.swaraJoinUI = &swara;

  GameObject& offGame = Kit::Fill(seated, "OffGame");
  OnClick(kit.Button(offGame, "Return", {-24, 30}, {360, 78}, Kit::Style::Primary, "Повернутися в гру", look::kBody, {1, 0}),
          bind(&PokerControlsGUI::ReturnToGameClicked));
  controls.offGameUI = &offGame;

  OnClick(kit.Button(seated, "LeaveSeat", {24, 108}, {250, 60}, Kit::Style::Secondary, "Встати з-за столу", look::kCaption, {0, 0}),
          bind(&PokerControlsGUI::LeaveTableButtonClicked));
  uikit::ModalWindow& leave = kit.Message(windows, "LeaveSeatWindow", "Встати з-за столу?", "Гроші зі столу повернуться на ваш рахунок.",
                                          UiModalOptions::ConfirmOrCancel("Встати", "Залишитись").Sized({820, 380}));
  leave.onConfirm.Add(bind(&PokerControlsGUI::LeaveTableConfirmed));
  controls.leaveTableModal = &leave;
  return controls;
}

PokerGeneralGUI& BuildStatusLine(const Kit& kit, GameObject& parent) {
  GameObject& panel = Kit::Place(parent, "Status", {24, -20}, {700, 64}, {0, 1});
  kit.Pill(panel, Color{0, 0, 0, 0.5f});
  auto& status = panel.AddComponent<PokerGeneralGUI>();
  status.gameStatusText = &Kit::Number(Kit::Place(panel, "Text", {24, 0}, {500, 56}, {0, 0.5f}), look::kBody, look::kText,
                                       ui::TextAnchor::MiddleLeft, false);
  GameObject& swara = Kit::Place(panel, "Swara", {-14, 0}, {150, 44}, {1, 0.5f});
  kit.Pill(swara, look::kRaise);
  Kit::Label(swara, "СВАРА", look::kCaption, Color::White(), ui::TextAnchor::MiddleCenter, true);
  status.swaraImage = &swara;
  GameObject& mark = Kit::Place(panel, "SwaraMark", {0, -46}, {300, 30}, {1, 0.5f});
  Kit::Label(mark, "Ви граєте у сварі", look::kSmall, look::kGold, ui::TextAnchor::MiddleRight);
  status.swaraParticipationMark = &mark;
  return status;
}

PokerSoundsManager& BuildSounds(const Kit& kit, GameObject& parent) {
  GameObject& root = parent.CreateChild("Sounds");
  auto& sounds = root.AddComponent<PokerSoundsManager>();
  sounds.generalAudioSource = &root.AddComponent<audio::AudioSource>();
  GameObject& countdown = root.CreateChild("Countdown");
  auto& source = countdown.AddComponent<audio::AudioSource>();
  source.SetClip(kit.Clip(sounds::TableSounds::kCountdownPath));
  sounds.countdownSource = &source;
  sounds.cardGiveSound = kit.Clip(sounds::TableSounds::kCardPath);
  sounds.chipSound = kit.Clip(sounds::TableSounds::kChipsPath);
  sounds.winSound = kit.Clip(sounds::TableSounds::kWinPath);
  sounds.swaraSound = kit.Clip(sounds::TableSounds::kSwaraPath);
  return sounds;
}

}  // namespace

void PokerClientScene::Build(engine::Scene& scene) {
  const Kit kit(engine::Runtime::Current().resources());
  GameObject& canvasRoot = kit.factory().Canvas(scene, "Canvas");
  engine::Ref<ClientNetworkReferencer> network = &scene.CreateRoot("ClientNetworkReferencer").AddComponent<ClientNetworkReferencer>();

  kit.factory().Backdrop(canvasRoot);
  GameObject& tableView = Kit::Fill(canvasRoot, "Table");
  auto& view = tableView.AddComponent<PokerTableGUI>();
  for (const TableGameMode mode : {TableGameMode::Poker36, TableGameMode::Poker21}) {
    GameObject& visual = Kit::Place(tableView, std::string("Table") + std::string(GetName(mode)), look::kTableCentre, look::kTableSize);
    kit.Picture(visual, content::GameContent::TablePath(mode));
    visual.SetActive(false);
    (mode == TableGameMode::Poker36 ? view.tableVisualPoker36 : view.tableVisualPoker21) = &visual;
  }

  auto tableChip = [&](const char* name, Vector2 position, float size) {
    GameObject& chip = Kit::Place(tableView, name, position, {size, size});
    BuildChip(kit, chip, size);
    return chip.GetComponent<PokerChipGUI>();
  };
  view.tableBankGUI = tableChip("TableBank", look::kBankPlace, look::kBankChipSize);
  view.swaraBankGUI = tableChip("SwaraBank", look::kBankPlace, look::kBankChipSize);
  Kit::Label(Kit::Place(view.swaraBankGUI->gameObject(), "Caption", {0, -72}, {160, 30}), "Банк свари", look::kCaption, look::kGold);

  GameObject& seats = Kit::Fill(tableView, "Seats");
  BuildSeatAnchors(seats, view);
  view.playerTemplate = [kit](GameObject& root) { BuildSeat(kit, root); };
  view.chipTemplate = [kit](GameObject& root) { BuildChip(kit, root, look::kBetChipSize); };
  view.remainderChipGUI = tableChip("RemainderChip", look::kTableCentre, 72);

  GameObject& deck = Kit::Place(tableView, "Deck", {0, 0}, look::kCardSize);
  for (int i = 0; i < 3; ++i) kit.Picture(Kit::Place(deck, "Back" + std::to_string(i), {i * 2.0f, i * 2.5f}, look::kCardSize), content::GameContent::kCardBackPath);
  view.deckVisual = &deck;
  GameObject& flyingCard = Kit::Place(tableView, "FlyingCard", {0, 0}, look::kCardSize);
  kit.Picture(flyingCard, content::GameContent::kCardBackPath);
  view.cardVisual = &flyingCard;

  view.generalGUI = &BuildStatusLine(kit, canvasRoot);
  OnClick(kit.Button(canvasRoot, "LeaveTable", {-24, -20}, {220, 64}, Kit::Style::Secondary, "До лобі", look::kCaption, {1, 1}), [network] {
    if (network) network->ManualDisconenct();
  });

  GameObject& windows = Kit::Fill(canvasRoot, "Windows");
  view.controlsGUI = &BuildControls(kit, canvasRoot, windows);
  // The chat lies over the table and its controls, under the windows.
  ChatWindowBuilder::Build(canvasRoot);
  view.raiseGUI = &BuildRaiseWindow(kit, windows);
  view.approveGUI = &BuildApproveWindow(kit, windows);
  view.joinSwaraGUI = &BuildJoinSwaraWindow(kit, windows);
  const UiModalOptions notice = UiModalOptions::Confirm("Гаразд").Sized({820, 380});
  view.disallowedDisconnectModal = &kit.Message(windows, "DisallowedWindow", "Гру завершено", "Ви більше не можете грати за цим столом.", notice);
  view.insufficientFundsToAddBalanceModal =
      &kit.Message(windows, "InsufficientFundsWindow", "Недостатньо коштів", "На вашому рахунку недостатньо коштів, щоб поповнити баланс.", notice);
  view.soundsManager = &BuildSounds(kit, canvasRoot);
  // The windows lie over everything else of the table.
  windows.SetAsLastSibling();
}
