/*
 * Checks the singletons that hold the avatar, emoji and card sprites, and the component that
 * switches scenes. The tests fill the assets by hand with tiny sprites and compare the returned
 * pointers with the list entries. A number outside a list must lead to a fallback: entry zero for
 * avatars and emoji, the card back for cards. Instance() finds its asset among the runtime's
 * resources, so what it returns depends on what was added or unloaded before the call. Scene
 * switches take effect on a frame, which the last test steps by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/AvatarScriptableObjectSingleton.h"
#include "Core/CardsScriptableObjectSingleton.h"
#include "Core/EmojiScriptableObjectSingleton.h"
#include "Core/SceneSwitcher.h"
#include "engine/Drivers.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace {

// The test framework builds a new fixture for each test, so every test starts with a runtime that
// holds no assets. The test of Instance() relies on that for its first two lookups.
struct AssetFixture : testing::Test {
  engine::Runtime runtime;
  engine::LogCapture log;

  // Registers sprites named prefix0, prefix1 and so on. The resources own them; the returned list
  // holds only references.
  std::vector<engine::Ref<ui::Sprite>> Sprites(const std::string& prefix, int count) {
    std::vector<engine::Ref<ui::Sprite>> sprites;
    for (int i = 0; i < count; ++i) {
      std::string name = prefix + std::to_string(i);
      // A single pixel of four bytes is enough, because the tests compare sprites by address.
      sprites.emplace_back(&runtime.resources().Add(name, std::make_unique<ui::Sprite>(name, 1, 1, std::vector<std::uint8_t>(4, 255))));
    }
    return sprites;
  }
  template <class T>
  T& AddAsset(const std::string& name) {
    // The resource path gets the "assets/" prefix, but the object itself keeps the bare name,
    // which is what the log message and name() show.
    return runtime.resources().Add("assets/" + name, std::make_unique<T>(name));
  }
};

TEST_F(AssetFixture, AvatarAndEmojiNumbersOutsideTheListMeanEntryZero) {
  auto& avatars = AddAsset<AvatarScriptableObjectSingleton>("avatars");
  avatars.avatars = Sprites("avatar", 4);
  auto& emoji = AddAsset<EmojiScriptableObjectSingleton>("emoji");
  emoji.emojies = Sprites("emoji", 3);
  // With 4 avatars and 3 emoji, index 3 separates the two lists: it is the last avatar but already
  // past the emoji, so it gives 3 and 0. The last row is the smallest int, written as a
  // subtraction because 2147483648 does not fit an int literal.
  const struct {
    int index, avatar, emoji;
  } cases[] = {{-1, 0, 0}, {0, 0, 0}, {2, 2, 2}, {3, 3, 0}, {4, 0, 0}, {1 << 30, 0, 0}, {-2147483647 - 1, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(avatars.ValidateAvatarIndex(c.index), c.avatar) << c.index;
    EXPECT_EQ(avatars.GetAvatarSafe(c.index), avatars.avatars[static_cast<std::size_t>(c.avatar)].get());
    EXPECT_EQ(emoji.ValidateEmojiIndex(c.index), c.emoji) << c.index;
    EXPECT_EQ(emoji.GetEmojiSafe(c.index), emoji.emojies[static_cast<std::size_t>(c.emoji)].get());
  }
  // Empty lists give no sprite rather than a read past them.
  avatars.avatars.clear();
  emoji.emojies.clear();
  EXPECT_EQ(avatars.GetAvatarSafe(3), nullptr);
  EXPECT_EQ(emoji.GetEmojiSafe(0), nullptr);
}

TEST_F(AssetFixture, CardNumbersFromTheNetworkNeverReadPastTheList) {
  auto& cards = AddAsset<CardsScriptableObjectSingleton>("cards");
  // Entry 0 belongs to None and entries 1 to 52 to the cards, so KingOfDiamonds, number 52, is the
  // last entry and 53 is the first number past the list.
  cards.cards = Sprites("card", 53);
  cards.cardReverse = Sprites("back", 1).front();
  EXPECT_EQ(cards.GetCardSprite(CardsEnum::None), cards.cards[0].get());
  EXPECT_EQ(cards.GetCardSprite(CardsEnum::KingOfDiamonds), cards.cards[52].get());
  EXPECT_EQ(cards.GetCardSprite(static_cast<CardsEnum>(53)), cards.GetCardReverse());
  EXPECT_EQ(cards.GetCardSprite(static_cast<CardsEnum>(255)), cards.GetCardReverse());
  // The bound is the list's real size and not the range of the enum: with 10 entries left, even a
  // genuine card gives the back.
  cards.cards.resize(10);
  EXPECT_EQ(cards.GetCardSprite(CardsEnum::KingOfSpades), cards.GetCardReverse());
}

TEST_F(AssetFixture, InstanceIsFoundOnceAndSearchedAgainOnlyWhenAbsent) {
  const std::string missing = "Scriptable object singleton of AvatarScriptableObjectSingleton was not found in resources folder";
  EXPECT_EQ(AvatarScriptableObjectSingleton::Instance(), nullptr);
  EXPECT_EQ(AvatarScriptableObjectSingleton::Instance(), nullptr);
  EXPECT_EQ(log.Count(missing), 2u);  // nothing cached: each access searches and logs

  // With two candidates the lookup still succeeds: it takes the first and logs an error that names
  // it.
  auto& first = AddAsset<AvatarScriptableObjectSingleton>("First");
  AddAsset<AvatarScriptableObjectSingleton>("Second");
  EXPECT_EQ(AvatarScriptableObjectSingleton::Instance(), &first);
  EXPECT_TRUE(log.Contains(
      "Multiple scriptable object singletons of AvatarScriptableObjectSingleton was found. Using first of them: First", engine::LogLevel::Error));
  // Empties the log so that the check below covers only the next access.
  log.Clear();
  AddAsset<AvatarScriptableObjectSingleton>("Third");
  EXPECT_EQ(AvatarScriptableObjectSingleton::Instance(), &first);  // cached: no new search, no log
  EXPECT_TRUE(log.entries().empty());

  // The cached instance must not outlive its asset. The next access searches again and finds
  // Second and Third, of which it takes Second.
  runtime.resources().Unload(first);  // a destroyed asset reads as absent
  auto* next = AvatarScriptableObjectSingleton::Instance();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->name(), "Second");
}

TEST_F(AssetFixture, SceneSwitcherReplacesTheOpenScenesAtTheNextFrame) {
  std::vector<std::string> built;
  // Each builder records its call, so the list shows which scenes were built and when. The lobby
  // carries the switcher that leads away from it.
  runtime.scenes().Register("Lobby", [&](engine::Scene& scene) {
    built.push_back("Lobby");
    scene.CreateRoot("Switcher").AddComponent<SceneSwitcher>().sceneName = "NetworkScene";
  });
  runtime.scenes().Register("NetworkScene", [&](engine::Scene&) { built.push_back("NetworkScene"); });
  engine::ManualDriver driver(runtime);
  runtime.scenes().LoadScene("Lobby");
  driver.Step();
  auto* switcher = runtime.scenes().activeScene().FindComponent<SceneSwitcher>();
  ASSERT_NE(switcher, nullptr);
  // Only requests the switch. The switcher lives in the scene being replaced, so an immediate
  // change would destroy it during its own call; after the next step this pointer is no longer
  // valid.
  switcher->SwitchScene();
  EXPECT_EQ(built, (std::vector<std::string>{"Lobby"}));  // not inside the caller
  driver.Step();
  EXPECT_EQ(built, (std::vector<std::string>{"Lobby", "NetworkScene"}));
  // The old scene is closed, not left open beside the new one.
  EXPECT_EQ(runtime.scenes().GetSceneByName("Lobby"), nullptr);
}

}  // namespace
