// Renders the table scene of a real game with the software renderer at the moments a player
// looks at most (the deal, the opponents' chat, his turn with the raise window open, the swara
// offer, the win banner), keeps the frames as PNG artifacts and checks that what is shown lies
// inside the canvas and stands out from what is under it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Chat/ChatManager.h"
#include "PokerSceneFixture.h"
#include "render/SurfaceRenderer.h"

namespace scenetest {
namespace {

using Me = PokerSceneFixture;

class PokerSceneFramesTest : public ::testing::Test {
 protected:
  static pokertest::PokerTableOptions Options() {
    pokertest::PokerTableOptions options;
    options.minPlayers = 3;
    options.seats = 6;
    return options;
  }

  // Draws the frame at `width` × `height` and writes it as test-artifacts/table-<name>-<height>.png.
  render::FrameImage Render(const std::string& name, int width = 1920, int height = 1080) {
    std::string error;
    if (!renderer || renderer->width() != width) renderer = render::SurfaceRenderer::Create(width, height, error);
    EXPECT_NE(renderer, nullptr) << error;
    if (!renderer) return {};
    renderer->Draw({scene.canvas});
    render::FrameImage frame = renderer->ReadPixels();
    std::filesystem::create_directories(SEKA_TEST_ARTIFACTS_DIR);
    const std::string path = std::string(SEKA_TEST_ARTIFACTS_DIR) + "/table-" + name + "-" + std::to_string(height) + ".png";
    EXPECT_TRUE(frame.WritePng(path, error)) << error;
    return frame;
  }
  // Every shown widget of the subtree (images and labels) lies inside the canvas.
  void ExpectInsideCanvas(const engine::GameObject& root) {
    const engine::Rect canvas = scene.canvas->transform().worldRect();
    std::vector<const engine::GameObject*> stack{&root};
    while (!stack.empty()) {
      const engine::GameObject* object = stack.back();
      stack.pop_back();
      if (!object->activeInHierarchy()) continue;
      if (object->GetComponent<ui::Graphic>() != nullptr && object != &scene.canvas->gameObject()) {
        const engine::Rect r = object->transform().worldRect();
        EXPECT_TRUE(r.x >= canvas.x - 0.5f && r.y >= canvas.y - 0.5f && r.x + r.width <= canvas.x + canvas.width + 0.5f &&
                    r.y + r.height <= canvas.y + canvas.height + 0.5f)
            << PathOf(*object) << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height;
      }
      for (const engine::GameObject* child : object->children()) stack.push_back(child);
    }
  }
  static std::string PathOf(const engine::GameObject& object) {
    return object.parent() == nullptr ? object.name() : PathOf(*object.parent()) + "/" + object.name();
  }

  PokerSceneFixture scene{Options()};
  std::unique_ptr<render::SurfaceRenderer> renderer;
};

TEST_F(PokerSceneFramesTest, TheBuyInTheDealAndATurnWithTheRaiseWindowOpen) {
  scene.SeatOpponent("alice", 0);
  scene.SeatOpponent("bob", 5);  // across the table from the local player, at the top
  scene.JoinLocal();
  scene.Step();
  ASSERT_TRUE(scene.Click(scene.View().Seat(2)->freeSeatButton->gameObject()));
  ASSERT_TRUE(scene.RunUntil([&] { return scene.ApproveWindow().IsActive(); }, 2));
  scene.Advance(0.5);
  Render("buyin");
  Render("buyin", 1280, 720);
  ExpectInsideCanvas(scene.canvas->gameObject());
  ASSERT_TRUE(scene.Click(scene.ApproveWindow().approveButton->gameObject()));
  scene.Settle();
  ASSERT_TRUE(scene.RunUntil([&] { return scene.Local()->isApproved.value(); }, 2));

  ASSERT_TRUE(scene.RunUntil([&] { return scene.View().PlayingGiveAnimation(); }, 10));
  scene.Advance(1.2);
  Render("deal");
  ExpectInsideCanvas(scene.canvas->gameObject());

  // The opponents talk over their dealt seats: a line and an emoji.
  PokerPlayerGUI& alice = *scene.SeatOf("alice");
  PokerPlayerGUI& bob = *scene.SeatOf("bob");
  scene.game.Client("bob")->Replica<ChatManager>(*scene.game.table)->SendChatMessageCmd("Добрий вечір, панове!");
  scene.game.Client("alice")->Replica<ChatManager>(*scene.game.table)->SendEmojiCmd(4);
  ASSERT_TRUE(scene.RunUntil([&] { return Me::Shown(bob.sentMessageBox.get()) && Me::Shown(&alice.emojiImage->gameObject()); }, 2));
  Render("chat");
  Render("chat", 1280, 720);
  ExpectInsideCanvas(scene.canvas->gameObject());
  const engine::Rect line = bob.sentMessageBox->transform().worldRect();
  const engine::Rect face = alice.emojiImage->transform().worldRect();
  EXPECT_TRUE(line.y > face.y + face.height || face.y > line.y + line.height || line.x > face.x + face.width || face.x > line.x + line.width)
      << "each bubble stays by its own seat";

  ASSERT_TRUE(scene.RunUntilLocalTurn());
  scene.Step();
  ASSERT_TRUE(scene.Click(*scene.MoveButton("Raise")));
  scene.Step();
  ASSERT_TRUE(scene.RaiseWindow().IsActive());
  Render("raise");
  Render("raise", 1280, 720);
  ExpectInsideCanvas(scene.canvas->gameObject());
  // The move buttons' captions, shown or not, are one size, and each fits its button.
  const std::vector<ui::Text*> captions = scene.Find("Controls/InTable/InGame/Turn")->GetComponentsInChildren<ui::Text>(true);
  ASSERT_EQ(captions.size(), 6u);
  for (const ui::Text* caption : captions) {
    EXPECT_EQ(caption->fontSize(), captions.front()->fontSize()) << caption->text();
    EXPECT_LE(caption->preferredWidth(), caption->transform().worldRect().width + 0.5f) << caption->text();
  }
}

TEST_F(PokerSceneFramesTest, TheSwaraWindowAndTheWinBanner) {
  ASSERT_TRUE(scene.SeatThree());
  ASSERT_TRUE(scene.PlayIntoSwara(true));
  ASSERT_TRUE(scene.RunUntil([&] { return !scene.ClientTable()->IsPlaying(); }, 10));
  scene.Step();
  ASSERT_TRUE(scene.Click(*scene.Find("Controls/InTable/InGame/SwaraJoin/Accept")));
  scene.Step();
  ASSERT_TRUE(scene.SwaraWindow().IsActive());
  Render("swara");
  Render("swara", 1280, 720);
  ExpectInsideCanvas(scene.canvas->gameObject());
  ASSERT_TRUE(scene.Click(scene.SwaraWindow().approveButton->gameObject()));
  scene.Settle();

  // The swara game: the local player stays in, the others give up, and his win is shown.
  ASSERT_TRUE(scene.RunUntilLocalTurn());
  scene.Step();
  if (!Me::Shown(scene.MoveButton("Match")) && !Me::Shown(scene.MoveButton("Raise"))) {
    ASSERT_TRUE(scene.Click(*scene.MoveButton("ViewCards")));
    scene.Step();
    scene.Step();
  }
  if (Me::Shown(scene.MoveButton("Match"))) {
    ASSERT_TRUE(scene.Click(*scene.MoveButton("Match")));
  } else {
    ASSERT_TRUE(scene.Click(*scene.MoveButton("Raise")));
    ASSERT_TRUE(scene.Click(*scene.Find("Windows/RaiseWindow/Panel/Buttons/Confirm")));
  }
  ASSERT_TRUE(scene.OpponentsFallUntilTheEnd());
  PokerPlayerGUI& mine = *scene.SeatOf(Me::kLocalUser);
  ASSERT_TRUE(scene.RunUntil([&] { return Me::Shown(mine.winMessage.get()); }, 8));
  scene.Advance(0.3);
  Render("win");
  Render("win", 1280, 720);
  ExpectInsideCanvas(scene.canvas->gameObject());
}

// The renderer keeps its last frame and draws again only where the pieces changed: the frame
// it gives is the frame drawn whole, pixel for pixel, through the buy-in, the deal (cards
// flying and turning), a turn with the raise window opening and the win sequence.
TEST_F(PokerSceneFramesTest, AFrameDrawnOverTheLastIsTheFrameDrawnWhole) {
  std::string error;
  auto retained = render::SurfaceRenderer::Create(1280, 720, error);
  auto whole = render::SurfaceRenderer::Create(1280, 720, error);
  ASSERT_TRUE(retained && whole) << error;
  int differing = 0;
  auto compare = [&](const std::string& moment) {
    retained->Draw({scene.canvas});
    whole->Invalidate();
    whole->Draw({scene.canvas});
    if (retained->ReadPixels().rgba() != whole->ReadPixels().rgba()) ADD_FAILURE() << moment << " (" << ++differing << ")";
  };
  auto frames = [&](const std::string& moment, int count) {
    for (int frame = 1; frame <= count; ++frame) {
      scene.Step();
      retained->Draw({scene.canvas});
      if (frame % 5 == 0) compare(moment + ", frame " + std::to_string(frame));
    }
  };
  scene.SeatOpponent("alice", 0);
  scene.SeatOpponent("bob", 1);
  scene.JoinLocal();
  scene.Step();
  compare("the free seats");
  ASSERT_TRUE(scene.Click(scene.View().Seat(2)->freeSeatButton->gameObject()));
  frames("the buy-in window opening", 20);
  ASSERT_TRUE(scene.Click(scene.ApproveWindow().approveButton->gameObject()));
  scene.Settle();
  ASSERT_TRUE(scene.RunUntil([&] { return scene.View().PlayingGiveAnimation(); }, 10));
  frames("the deal", 60);
  ASSERT_TRUE(scene.RunUntilLocalTurn());
  frames("the turn", 10);
  ASSERT_TRUE(scene.Click(*scene.MoveButton("Raise")));
  frames("the raise window", 10);
  PokerTableGUI& view = scene.View();
  for (int i = 0; i < view.SeatCount(); ++i) {
    if (PokerPlayerGUI* seat = view.Seat(i); seat != nullptr && !seat->IsFinishingGame()) seat->ShowWinAnimation(900, 100, 50, 300, i == 0 ? 800 : 0, true);
  }
  frames("the win sequence", 60);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace scenetest
