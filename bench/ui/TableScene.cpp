/*
 * Builds a table screen as a tree of UI objects and changes a few of its texts each frame. Build
 * hangs everything under one canvas and keeps plain pointers to the texts that Tick later
 * rewrites. Those pointers own nothing, so a TableScene is usable only while the runtime it was
 * built in lives.
 */
#include "TableScene.h"

#include <cmath>
#include <string>

#include "Core/CardsEnum.h"
#include "Core/TableGameMode.h"
#include "content/GameContent.h"
#include "engine/Scene.h"
#include "ui/HorizontalLayoutGroup.h"
#include "ui/Image.h"
#include "ui/VerticalLayoutGroup.h"
#include "uikit/ProgressBar.h"

namespace uibench {

namespace {

engine::GameObject& Place(engine::GameObject& parent, const char* name, engine::Vector2 position, engine::Vector2 size) {
  engine::GameObject& object = parent.CreateChild(name);
  object.transform().SetAnchoredPosition(position);
  object.transform().SetSizeDelta(size);
  return object;
}

ui::Text& Label(engine::GameObject& object, const std::string& text, int size) {
  auto& label = object.AddComponent<ui::Text>();
  label.SetText(text);
  label.SetFontSize(size);
  label.SetAlignment(ui::TextAnchor::MiddleCenter);
  return label;
}

}  // namespace

TableScene TableScene::Build(engine::Runtime& runtime) {
  const engine::Resources& res = runtime.resources();
  TableScene scene;
  auto& root = runtime.scenes().activeScene().CreateRoot("Canvas");
  scene.canvas = &root.AddComponent<ui::Canvas>();
  scene.canvas->SetReferenceResolution({1920, 1080});

  auto& table = root.CreateChild("Table");
  table.transform().SetAnchors({0, 0}, {1, 1});
  table.transform().SetSizeDelta({0, 0});
  table.AddComponent<ui::Image>().SetSprite(res.Load<ui::Sprite>(content::GameContent::TablePath(TableGameMode::Poker36)));

  for (int seat = 0; seat < 9; ++seat) {
    float angle = static_cast<float>(seat) / 9 * 6.2831853f;
    // Spreads the seats evenly on an ellipse with radii 760 and 380, starting at (0, -380). Seat 3
    // is at 120 degrees, about (658, 190).
    engine::Vector2 at{std::sin(angle) * 760, -std::cos(angle) * 380};
    auto& view = Place(table, "Seat", at, {220, 230});
    // The column arranges the seat's parts, which is why they are placed with an empty position
    // below.
    auto& column = view.AddComponent<ui::VerticalLayoutGroup>();
    column.SetSpacing(4);
    column.SetChildAlignment(ui::TextAnchor::UpperCenter);

    auto& avatar = Place(view, "Avatar", {}, {72, 72});
    avatar.AddComponent<ui::Image>().SetSprite(res.Load<ui::Sprite>(content::GameContent::AvatarPath(seat)));
    Label(Place(view, "Nickname", {}, {200, 26}), "Гравець " + std::to_string(seat + 1), 20);
    scene.balances.push_back(&Label(Place(view, "Balance", {}, {200, 24}), std::to_string(1000 * (seat + 1)), 18));

    auto& cards = Place(view, "Cards", {}, {200, 84});
    auto& row = cards.AddComponent<ui::HorizontalLayoutGroup>();
    row.SetSpacing(6);
    row.SetChildAlignment(ui::TextAnchor::MiddleCenter);
    for (int c = 0; c < 3; ++c) {
      auto& card = Place(cards, "Card", {}, {58, 82});
      // Three consecutive numbers per seat: seat 0 gets 1 to 3, seat 8 gets 25 to 27. Only even
      // seats use them; odd seats show the card back.
      int number = 1 + (seat * 3 + c) % 52;
      card.AddComponent<ui::Image>().SetSprite(res.Load<ui::Sprite>(seat % 2 == 0 ? content::GameContent::CardPath(number) : content::GameContent::kCardBackPath));
    }
    auto& bar = Place(view, "Turn", {}, {200, 10});
    auto& fill = bar.AddComponent<ui::Image>();
    fill.SetSprite(res.Load<ui::Sprite>("frames/bar"));
    fill.SetType(ui::ImageType::Filled);
    bar.AddComponent<uikit::ProgressBar>().SetForeground(&fill);

    // A child of the table, not of the seat, so the seat's column does not move it. The factor 0.6
    // pulls it towards the centre: seat 0's chip is at (0, -228).
    auto& chip = Place(table, "Chip", at * 0.6f, {56, 56});
    chip.AddComponent<ui::Image>().SetSprite(res.Load<ui::Sprite>(content::GameContent::kChipPath));
    Label(Place(chip, "Value", {}, {56, 24}), std::to_string(50 * (seat + 1)), 16);
  }
  auto& bank = Place(table, "Bank", {0, 60}, {90, 90});
  bank.AddComponent<ui::Image>().SetSprite(res.Load<ui::Sprite>(content::GameContent::kChipPath));
  Label(Place(bank, "Value", {}, {90, 30}), "1250", 24);
  scene.status = &Label(Place(table, "Status", {0, -60}, {700, 40}), "Хід гравця 3: 15", 26);
  return scene;
}

// Expects frame to count up from 0. The status shows 15 for frames 0 to 59, 1 for frames 840 to
// 899, then 15 again.
void TableScene::Tick(int frame) {
  // A countdown changes once a second at 60 frames a second; a balance changes now and then.
  status->SetText("Хід гравця 3: " + std::to_string(15 - (frame / 60) % 15));
  // The balances take turns: frame 30 writes "30" into the second, and frame 270 wraps round to
  // the first.
  if (frame % 30 == 0) balances[static_cast<std::size_t>(frame / 30) % balances.size()]->SetText(std::to_string(frame));
}

}  // namespace uibench
