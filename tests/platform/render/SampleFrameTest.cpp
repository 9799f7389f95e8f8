// Renders a table-like frame with the software renderer and checks that every widget left
// its mark where it stands; the frame is kept as a PNG among the build's test artifacts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "Core/CardsEnum.h"
#include "Core/CardsScriptableObjectSingleton.h"
#include "Core/TableGameMode.h"
#include "content/GameContent.h"
#include "engine/Drivers.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "render/SurfaceRenderer.h"
#include "ui/Canvas.h"
#include "ui/Image.h"
#include "ui/Text.h"
#include "uikit/ModalWindow.h"

namespace {

// Builds a table scene with cards, a chip and a modal window, renders it at 1280 by 720 and judges
// the pixels by region. SetUp generates the content, assembles the scene through Place, AddImage
// and AddText, and steps the driver once before a test draws. The tests render the scene twice,
// with something hidden or emptied in one of the frames, and compare the two inside the screen box
// of the object concerned. BoxOf supplies that box and MeanDifference the measure, so no stored
// reference picture is needed.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Anchors and pivot stay as the new object has them; a caller that needs others sets them
// afterwards, as the modal does.
engine::GameObject& Place(engine::GameObject& parent, const char* name, engine::Vector2 position, engine::Vector2 size) {
  engine::GameObject& object = parent.CreateChild(name);
  object.transform().SetAnchoredPosition(position);
  object.transform().SetSizeDelta(size);
  return object;
}

// Returns the image so that the caller can go on to set its type, as the panel and the button do.
ui::Image& AddImage(engine::GameObject& object, ui::Sprite* sprite) {
  auto& image = object.AddComponent<ui::Image>();
  image.SetSprite(sprite);
  return image;
}

ui::Text& AddText(engine::GameObject& object, const char* text, int size, engine::Color color) {
  auto& label = object.AddComponent<ui::Text>();
  label.SetText(text);
  label.SetFontSize(size);
  label.SetColor(color);
  label.SetAlignment(ui::TextAnchor::MiddleCenter);
  return label;
}

// Mean absolute difference of two frames inside a screen rectangle, per channel (0..255).
double MeanDifference(const render::FrameImage& a, const render::FrameImage& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  long count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      auto p = a.Pixel(x, y);
      auto q = b.Pixel(x, y);
      // Alpha is left out. The cast to int comes before the subtraction so that the difference can
      // be negative and abs sees its true size.
      for (int c = 0; c < 3; ++c) sum += std::abs(static_cast<int>(p[c]) - static_cast<int>(q[c]));
      ++count;
    }
  }
  // Three channels per pixel: pure red against black gives 255 / 3 = 85. An empty rectangle gives
  // 0 instead of a division by zero, and so fails the tests' lower limits.
  return count > 0 ? sum / (3.0 * static_cast<double>(count)) : 0;
}

struct ScreenBox {
  int x0, y0, x1, y1;
};

// World rectangles have y running up and the screen has it running down, so the top left corner is
// taken from r.y + r.height. The casts drop fractions of a pixel.
ScreenBox BoxOf(const ui::Canvas& canvas, const engine::GameObject& object) {
  engine::Rect r = object.transform().worldRect();
  engine::Vector2 topLeft = canvas.CanvasToScreen({r.x, r.y + r.height});
  engine::Vector2 bottomRight = canvas.CanvasToScreen({r.x + r.width, r.y});
  return {static_cast<int>(topLeft.x), static_cast<int>(topLeft.y), static_cast<int>(bottomRight.x), static_cast<int>(bottomRight.y)};
}

class SampleFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    // Comes first because the sprites loaded further down are looked up in these resources.
    content::GameContent::Generate(runtime.resources());
    std::string error;
    renderer = render::SurfaceRenderer::Create(kWidth, kHeight, error);
    ASSERT_NE(renderer, nullptr) << error;

    auto& root = runtime.scenes().activeScene().CreateRoot("Canvas");
    canvas = &root.AddComponent<ui::Canvas>();
    // Same size as the frame, so canvas units and pixels agree.
    canvas->SetReferenceResolution({1280, 720});
    const auto& res = runtime.resources();

    auto& table = root.CreateChild("Table");
    // Anchored to opposite corners with no extra size, the table stretches over the whole canvas.
    table.transform().SetAnchors({0, 0}, {1, 1});
    table.transform().SetSizeDelta({0, 0});
    AddImage(table, res.Load<ui::Sprite>(content::GameContent::TablePath(TableGameMode::Poker36)));

    auto* cardsAsset = CardsScriptableObjectSingleton::Instance();
    const CardsEnum faces[] = {CardsEnum::AceOfHearts, CardsEnum::KingOfSpades, CardsEnum::TenOfDiamonds};
    for (int i = 0; i < 3; ++i) {
      // The centres fall at -165, -55 and 55, and the face-down card follows at 165. Cards 100
      // wide in steps of 110 leave gaps of 10.
      auto& card = Place(table, "Card", {-165.0f + 110.0f * static_cast<float>(i), -150}, {100, 140});
      AddImage(card, cardsAsset->GetCardSprite(faces[i]));
      cards.push_back(&card);
    }
    faceDown = &Place(table, "CardBack", {165, -150}, {100, 140});
    AddImage(*faceDown, cardsAsset->GetCardReverse());
    faceDown->transform().SetLocalEulerAngles({0, 0, 8});

    chip = &Place(table, "Chip", {-360, 40}, {90, 90});
    AddImage(*chip, res.Load<ui::Sprite>(content::GameContent::kChipPath));
    // The label is a child of the chip, so hiding the chip hides its number too.
    chipLabel = &AddText(Place(*chip, "Value", {0, 0}, {90, 40}), "1250", 24, engine::Color::White());
    chipLabel->SetBold(true);

    modal = &Place(root, "Modal", {0, 150}, {560, 220});
    modal->transform().SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    auto& panel = AddImage(*modal, res.Load<ui::Sprite>("frames/panel"));
    panel.SetType(ui::ImageType::Sliced);
    auto& window = modal->AddComponent<uikit::ModalWindow>();
    // Both labels start empty and receive their words through the window's SetTitle and
    // SetDescription, so the drawn text also shows that the window passes it on.
    window.SetTitleLabel(&AddText(Place(*modal, "Title", {0, 70}, {500, 40}), "", 30, engine::Color{1, 0.85f, 0.4f, 1}));
    window.SetDescriptionLabel(&AddText(Place(*modal, "Description", {0, -5}, {500, 90}), "", 22, engine::Color::White()));
    window.SetTitle("Увага");
    // The sentence brings in Ukrainian letters such as Ґ, ї and щ, and a long dash, besides the
    // common Cyrillic ones.
    window.SetDescription("Недостатньо коштів, щоб поповнити баланс. Ґава, їжак і щука — усе гаразд!");
    auto& button = Place(*modal, "Ok", {0, -80}, {180, 48});
    AddImage(button, res.Load<ui::Sprite>("buttons/green")).SetType(ui::ImageType::Sliced);
    AddText(Place(button, "Label", {0, 0}, {180, 48}), "Гаразд", 22, engine::Color::White());
    // One step runs after the scene is complete and before any test draws it.
    driver.Step();
  }

  // Draws the scene as it is at the moment of the call; the tests change it between calls and keep
  // both images for comparison.
  render::FrameImage Render() {
    renderer->Draw({canvas}, engine::Color::Black());
    return renderer->ReadPixels();
  }

  engine::Runtime runtime;
  // Declared after the runtime it is built on, so it is also destroyed before it.
  engine::ManualDriver driver{runtime};
  std::unique_ptr<render::SurfaceRenderer> renderer;
  // This pointer and those below are filled in by SetUp and do not own what they point to; the
  // objects belong to the scene.
  ui::Canvas* canvas = nullptr;
  std::vector<engine::GameObject*> cards;
  engine::GameObject* faceDown = nullptr;
  engine::GameObject* chip = nullptr;
  ui::Text* chipLabel = nullptr;
  engine::GameObject* modal = nullptr;
};

TEST_F(SampleFrameTest, EveryWidgetIsDrawnWhereItStands) {
  render::FrameImage full = Render();
  std::filesystem::create_directories(SEKA_TEST_ARTIFACTS_DIR);
  std::string error;
  ASSERT_TRUE(full.WritePng(std::string(SEKA_TEST_ARTIFACTS_DIR) + "/sample-frame.png", error)) << error;

  // The same frame without the widgets is the background they must stand out from.
  std::vector<engine::GameObject*> widgets = cards;
  widgets.push_back(faceDown);
  widgets.push_back(chip);
  widgets.push_back(modal);
  // What remains is the bare table. The labels and the button go with the modal, being its
  // descendants.
  for (auto* widget : widgets) widget->SetActive(false);
  render::FrameImage background = Render();
  // Shown again before the boxes are measured, so the positions belong to the scene as `full` was
  // drawn.
  for (auto* widget : widgets) widget->SetActive(true);

  for (auto* widget : widgets) {
    ScreenBox box = BoxOf(*canvas, *widget);
    // A widget that was not drawn would leave both frames equal there and score 0.
    EXPECT_GT(MeanDifference(full, background, box.x0, box.y0, box.x1, box.y1), 25.0) << widget->name();
  }
  // Face-up cards are mostly paper, the face-down one mostly red.
  ScreenBox up = BoxOf(*canvas, *cards[0]);
  // For a card of 100 by 140, a point 30 left of the centre and 45 above it is still well inside
  // the edges. White would sum to 765, so 650 asks for a light colour without asking for an exact
  // one.
  auto paper = full.Pixel((up.x0 + up.x1) / 2 - 30, (up.y0 + up.y1) / 2 - 45);
  EXPECT_GT(paper[0] + paper[1] + paper[2], 650);
  ScreenBox down = BoxOf(*canvas, *faceDown);
  // The offset of 25 and 45 stays inside the card even though it is turned by 8 degrees.
  auto back = full.Pixel((down.x0 + down.x1) / 2 - 25, (down.y0 + down.y1) / 2 - 45);
  EXPECT_GT(back[0], back[1] + 40);
}

TEST_F(SampleFrameTest, LabelsAreDrawnFromTheirText) {
  render::FrameImage withNumber = Render();
  chipLabel->SetText("");
  render::FrameImage withoutNumber = Render();
  ScreenBox box = BoxOf(*canvas, chipLabel->gameObject());
  // The chip under the label is the same in both frames and cancels out, leaving the glyphs. They
  // cover just part of the box, so the limit is lower than for whole widgets.
  EXPECT_GT(MeanDifference(withNumber, withoutNumber, box.x0, box.y0, box.x1, box.y1), 10.0);
}

}  // namespace
