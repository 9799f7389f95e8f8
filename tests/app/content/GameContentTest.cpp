/*
 * Generates the game's pictures into a fresh runtime and checks that the expected ones exist, are
 * really drawn and differ from each other. It then checks that the card, avatar and emoji
 * singletons are filled, and that card lookups return the very sprites registered under the
 * resource paths. Generation has to come before every lookup, and the whole run must log nothing.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Core/AvatarScriptableObjectSingleton.h"
#include "Core/CardsScriptableObjectSingleton.h"
#include "Core/EmojiScriptableObjectSingleton.h"
#include "content/GameContent.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace {

using content::GameContent;

// Pictures count as drawn when they have pixels that differ from each other (not blank).
bool HasContent(const ui::Sprite& sprite) {
  const auto& px = sprite.pixels();
  // Four bytes per pixel: a 2 x 2 sprite needs exactly 16. This also keeps the reads of px[i + 3]
  // below within the data.
  if (sprite.width() <= 0 || sprite.height() <= 0 || px.size() != static_cast<std::size_t>(sprite.width() * sprite.height() * 4)) return false;
  std::set<std::uint32_t> colours;
  // Stops at the third colour, so a large picture is seldom read to its end. Two colours are not
  // enough: a flat shape on a flat ground counts as blank.
  for (std::size_t i = 0; i < px.size() && colours.size() < 3; i += 4) {
    // Packs the four bytes into one number, so 0x11, 0x22, 0x33, 0x44 become 0x11223344. The first
    // byte is widened before the shift because 128 or more shifted by 24 does not fit an int.
    colours.insert(static_cast<std::uint32_t>(px[i]) << 24 | px[i + 1] << 16 | px[i + 2] << 8 | px[i + 3]);
  }
  return colours.size() >= 3;
}

TEST(GameContentTest, EveryPictureIsPaintedAndRegisteredForTheAssets) {
  engine::Runtime runtime;
  engine::LogCapture log;
  GameContent::Generate(runtime.resources());
  const engine::Resources& res = runtime.resources();

  std::vector<std::string> paths{GameContent::kCardBackPath, GameContent::kChipPath, GameContent::TablePath(TableGameMode::Poker36),
                                 GameContent::TablePath(TableGameMode::Poker21), "buttons/green", "frames/panel", "frames/bar"};
  for (int i = 0; i < GameContent::kCardCount; ++i) paths.push_back(GameContent::CardPath(i));
  // The 8 avatars here and the 12 emoji below are minimums; the singletons may hold more, as the
  // checks at the end allow.
  for (int i = 0; i < 8; ++i) paths.push_back(GameContent::AvatarPath(i));
  for (int i = 0; i < 12; ++i) paths.push_back(GameContent::EmojiPath(i));
  for (const std::string& path : paths) {
    const ui::Sprite* sprite = res.Load<ui::Sprite>(path);
    ASSERT_NE(sprite, nullptr) << path;
    EXPECT_TRUE(HasContent(*sprite)) << path;
  }
  EXPECT_EQ(res.Load<ui::Sprite>("tables/Poker36")->width(), 1280);
  EXPECT_FALSE(res.Load<ui::Sprite>("frames/panel")->border().IsEmpty());

  // No two faces, avatars or emoji are the same picture.
  std::set<std::vector<std::uint8_t>> distinct;
  std::size_t count = 0;
  // The set drops repeated pixel data, so one duplicate leaves it smaller than count. The "cards/"
  // prefix also takes in "cards/back", so the back must differ from every face.
  for (auto* sprite : res.LoadAll<ui::Sprite>("cards/")) distinct.insert(sprite->pixels()), ++count;
  for (auto* sprite : res.LoadAll<ui::Sprite>("avatars/")) distinct.insert(sprite->pixels()), ++count;
  for (auto* sprite : res.LoadAll<ui::Sprite>("emoji/")) distinct.insert(sprite->pixels()), ++count;
  EXPECT_EQ(distinct.size(), count);

  auto* cards = CardsScriptableObjectSingleton::Instance();
  ASSERT_NE(cards, nullptr);
  ASSERT_EQ(cards->cards.size(), 53u);
  // Compares addresses: the singleton must refer to the registered sprite and not to a copy.
  EXPECT_EQ(cards->GetCardSprite(CardsEnum::KingOfDiamonds), res.Load<ui::Sprite>("cards/52"));
  // Faces are stored under numbered paths, but the sprite's own name is that of the card.
  EXPECT_EQ(cards->GetCardSprite(CardsEnum::AceOfSpades)->name(), "AceOfSpades");
  EXPECT_EQ(cards->GetCardReverse(), res.Load<ui::Sprite>("cards/back"));
  ASSERT_NE(AvatarScriptableObjectSingleton::Instance(), nullptr);
  EXPECT_GE(AvatarScriptableObjectSingleton::Instance()->avatars.size(), 8u);
  ASSERT_NE(EmojiScriptableObjectSingleton::Instance(), nullptr);
  EXPECT_GE(EmojiScriptableObjectSingleton::Instance()->emojies.size(), 12u);
  // A missing or doubled singleton would have logged an error during the lookups above.
  EXPECT_TRUE(log.entries().empty());
}

}  // namespace
