/*
 * Paints the pictures at start-up and files them in the resource store under fixed paths. Sprites
 * are handed to the store first, and the reference it returns supplies the address that goes into
 * the card, avatar or emoji list. The three lists are local objects while they fill up and are
 * moved into the store at the end. Their order matters, because a picture's position in a list is
 * its number.
 */
#include "content/GameContent.h"

#include <memory>

#include "Core/AvatarScriptableObjectSingleton.h"
#include "Core/CardsScriptableObjectSingleton.h"
#include "Core/EmojiScriptableObjectSingleton.h"
#include "content/AvatarPainter.h"
#include "content/CardPainter.h"
#include "content/ChipPainter.h"
#include "content/EmojiPainter.h"
#include "content/TablePainter.h"
#include "content/WidgetPainter.h"

namespace content {

namespace {

// Moves ownership of the sprite to `resources` and passes back the stored object, so callers can
// take its address without owning it.
ui::Sprite& Register(engine::Resources& resources, const std::string& path, std::unique_ptr<ui::Sprite> sprite) {
  return resources.Add(path, std::move(sprite));
}

}  // namespace

// The path is built from the mode's name, so renaming a mode also changes its path.
std::string GameContent::TablePath(TableGameMode mode) { return "tables/" + std::string(GetName(mode)); }

void GameContent::Generate(engine::Resources& resources) {
  auto cards = std::make_unique<CardsScriptableObjectSingleton>();
  // One painter serves all 54 card pictures, since it holds the blank paper and the suit masks as
  // members.
  const CardPainter painter;
  // The empty slot goes in first, so that index and card number agree for the cards that follow.
  cards->cards.emplace_back(&Register(resources, CardPath(0), painter.Empty("None")));
  for (int number = 1; number < kCardCount; ++number) {
    // Card numbers run suit by suit, 13 ranks each, starting at 1. Card 14 gives suit 13 / 13 = 1
    // and rank 0, an ace; card 52 gives suit 3 and rank 12, a king.
    int suit = (number - 1) / 13, rank = (number - 1) % 13;
    std::string name(GetName(static_cast<CardsEnum>(number)));
    cards->cards.emplace_back(&Register(resources, CardPath(number), painter.Face(static_cast<Suit>(suit), rank, name)));
  }
  cards->cardReverse = &Register(resources, kCardBackPath, painter.Back("CardBack"));

  auto avatars = std::make_unique<AvatarScriptableObjectSingleton>();
  for (int i = 0; i < AvatarPainter::kCount; ++i) {
    avatars->avatars.emplace_back(&Register(resources, AvatarPath(i), AvatarPainter::Paint(i, "Avatar" + std::to_string(i))));
  }
  auto emoji = std::make_unique<EmojiScriptableObjectSingleton>();
  for (int i = 0; i < EmojiPainter::kCount; ++i) {
    emoji->emojies.emplace_back(&Register(resources, EmojiPath(i), EmojiPainter::Paint(i, "Emoji" + std::to_string(i))));
  }

  Register(resources, kChipPath, ChipPainter::Paint("Chip"));
  Register(resources, TablePath(TableGameMode::Poker36), TablePainter::Paint(U"СЕКА 36", 0x1F7A3A, "TablePoker36"));
  Register(resources, TablePath(TableGameMode::Poker21), TablePainter::Paint(U"СЕКА 21", 0x1D5E86, "TablePoker21"));

  const std::pair<const char*, unsigned> buttons[] = {{"green", 0x2E9E4F}, {"red", 0xC0392B}, {"blue", 0x2C6FB7}, {"grey", 0x6B7278}, {"gold", 0xD4A017}};
  for (const auto& [colour, rgb] : buttons) Register(resources, std::string("buttons/") + colour, WidgetPainter::Button(rgb, std::string("Button_") + colour));
  Register(resources, "frames/panel", WidgetPainter::Panel("Panel"));
  Register(resources, "frames/bubble", WidgetPainter::Bubble("Bubble"));
  Register(resources, "frames/bar", WidgetPainter::Bar("Bar"));
  Register(resources, "frames/circle", WidgetPainter::Circle("Circle"));
  Register(resources, "frames/white", WidgetPainter::White("White"));
  Register(resources, "frames/input", WidgetPainter::InputFrame("InputFrame"));
  Register(resources, "frames/backdrop", WidgetPainter::Backdrop("Backdrop"));

  // These moves come last because they leave the local pointers null; nothing may be appended
  // through them afterwards.
  resources.Add("assets/cards", std::move(cards));
  resources.Add("assets/avatars", std::move(avatars));
  resources.Add("assets/emoji", std::move(emoji));
}

}  // namespace content
