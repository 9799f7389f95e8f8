#pragma once

#include <string>

#include "Core/TableGameMode.h"
#include "engine/Asset.h"

namespace content {

// The game's pictures, painted by code at start-up (nothing is read from disk), and the three
// picture assets that the screens look up. Registered paths:
//   cards/0 .. cards/52   card faces by card number (0: the empty slot of None)
//   cards/back            the card back
//   avatars/0 .. avatars/9, emoji/0 .. emoji/13
//   chip, tables/Poker36, tables/Poker21
//   buttons/green, buttons/red, buttons/blue, buttons/grey, buttons/gold   (sliced)
//   frames/panel, frames/bubble, frames/bar, frames/input (sliced), frames/circle, frames/white,
//   frames/backdrop
//   assets/avatars, assets/cards, assets/emoji   the picture assets
class GameContent {
 public:
  static constexpr int kCardCount = 53;

  static std::string CardPath(int cardNumber) { return "cards/" + std::to_string(cardNumber); }
  static constexpr const char* kCardBackPath = "cards/back";
  static std::string AvatarPath(int number) { return "avatars/" + std::to_string(number); }
  static std::string EmojiPath(int number) { return "emoji/" + std::to_string(number); }
  static constexpr const char* kChipPath = "chip";
  static std::string TablePath(TableGameMode mode);

  // Paints everything and registers it in `resources`.
  static void Generate(engine::Resources& resources);
};

}  // namespace content
