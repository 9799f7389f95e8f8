// How the renderer draws image types, masks and colour modifiers, on small frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "render/SurfaceRenderer.h"
#include "ui/Canvas.h"
#include "ui/Image.h"
#include "ui/RectMask.h"
#include "uikit/GradientModifier.h"

namespace {

// Builds small scenes on a 200 by 100 canvas, draws them with the software renderer and reads
// single pixels or whole frames back. Box adds white images in canvas coordinates, the tests alter
// their type, colour or components, and Draw renders the canvas over black and returns the pixels.
// The members are built in order, so the runtime must come before the root object and the root
// before its canvas. SetUp creates the renderer, which has to exist before Draw is called. Canvas
// heights run up while pixel rows run down.
struct RenderFixture : testing::Test {
  engine::Runtime runtime;
  std::unique_ptr<render::SurfaceRenderer> renderer;
  engine::GameObject& root = runtime.scenes().activeScene().CreateRoot("Canvas");
  ui::Canvas& canvas = root.AddComponent<ui::Canvas>();

  void SetUp() override {
    std::string error;
    renderer = render::SurfaceRenderer::Create(200, 100, error);
    // A fatal failure here keeps the test body from running, so the tests can use the renderer
    // without checking it.
    ASSERT_NE(renderer, nullptr) << error;
    // The reference resolution equals the renderer's size, so one canvas unit is one pixel and
    // expected positions can be read straight from the Box arguments.
    canvas.SetReferenceResolution({200, 100});
  }
  // A white image covering the canvas rectangle [x0, x1] x [y0, y1] (canvas units, y up).
  ui::Image& Box(engine::GameObject& parent, float x0, float y0, float x1, float y1) {
    auto& object = parent.CreateChild("Box");
    object.transform().SetAnchors({0, 0}, {0, 0});
    object.transform().SetPivot({0, 0});
    // Anchoring is relative to the parent, so the parent's lower left corner is taken off. A child
    // asked for at (0, 0) in a parent that starts at (50, 25) gets the position (-50, -25). The
    // parent must therefore be placed before its children are made.
    engine::Vector2 origin = parent.transform().worldRect().min();
    object.transform().SetAnchoredPosition(engine::Vector2{x0, y0} - origin);
    object.transform().SetSizeDelta({x1 - x0, y1 - y0});
    return object.AddComponent<ui::Image>();
  }
  render::FrameImage Draw() {
    renderer->Draw({&canvas}, engine::Color::Black());
    return renderer->ReadPixels();
  }
};

TEST_F(RenderFixture, FilledImagesDrawOnlyTheirShare) {
  auto& bar = Box(root, 0, 0, 200, 100);
  bar.SetType(ui::ImageType::Filled);
  bar.SetFillAmount(0.25f);
  render::FrameImage frame = Draw();
  // A quarter of 200 is 50 columns, filled from the left without any method being set: column 20
  // is inside and column 80 is not.
  EXPECT_EQ(frame.Pixel(20, 50)[0], 255);
  EXPECT_EQ(frame.Pixel(80, 50)[0], 0);
  bar.SetFillMethod(ui::FillMethod::Vertical);
  bar.SetFillOrigin(ui::FillOrigin::Start);  // from the bottom
  frame = Draw();
  // The amount is still 0.25, so the lowest 25 rows, 75 to 99, are filled.
  EXPECT_EQ(frame.Pixel(100, 90)[0], 255);  // screen rows run down: the bottom is y 99
  EXPECT_EQ(frame.Pixel(100, 10)[0], 0);
}

TEST_F(RenderFixture, MasksClipTheirDescendants) {
  auto& window = Box(root, 50, 25, 150, 75);
  window.SetColor(engine::Color{0, 0, 1, 1});
  window.gameObject().AddComponent<ui::RectMask>();
  auto& inner = Box(window.gameObject(), 0, 0, 200, 100);  // larger than the window
  inner.SetColor(engine::Color{1, 0, 0, 1});
  render::FrameImage frame = Draw();
  EXPECT_EQ(frame.Pixel(100, 50)[0], 255);  // inside the window
  EXPECT_EQ(frame.Pixel(10, 50)[0], 0);     // outside: clipped
  // Red proves the child is clipped; blue proves that the window's own colour does not spread past
  // its box either.
  EXPECT_EQ(frame.Pixel(10, 50)[2], 0);
}

TEST_F(RenderFixture, GradientModifierColoursAlongItsAxisAndFollowsItsOffset) {
  auto& bar = Box(root, 0, 0, 200, 100);
  auto& gradient = bar.gameObject().AddComponent<uikit::GradientModifier>();
  gradient.SetStops({{0, engine::Color{1, 0, 0, 1}}, {1, engine::Color{0, 0, 1, 1}}});
  render::FrameImage frame = Draw();
  // Column 5 lies about 3 percent along the bar, so it is nearly pure red; the loose limit leaves
  // room for rounding.
  EXPECT_GT(frame.Pixel(5, 50)[0], 200);
  EXPECT_GT(frame.Pixel(195, 50)[2], 200);
  gradient.SetOffset(1);  // the whole bar takes the last colour
  frame = Draw();
  EXPECT_GT(frame.Pixel(5, 50)[2], 200);
  EXPECT_LT(frame.Pixel(5, 50)[0], 30);
}

TEST_F(RenderFixture, PngFilesAreWrittenAndEmptyImagesRefused) {
  Box(root, 0, 0, 100, 100);
  std::string error;
  const std::string path = std::string(SEKA_TEST_ARTIFACTS_DIR) + "/renderer-box.png";
  std::filesystem::create_directories(SEKA_TEST_ARTIFACTS_DIR);
  ASSERT_TRUE(Draw().WritePng(path, error)) << error;
  std::ifstream file(path, std::ios::binary);
  char signature[8] = {};
  file.read(signature, 8);
  // A PNG file starts with one non-text byte followed by the letters PNG, hence the skip of one.
  // The buffer starts zeroed, so a file that is too short fails the comparison.
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  EXPECT_FALSE(render::FrameImage().WritePng(path, error));
}

TEST_F(RenderFixture, AFrameDrawsAgainOnlyWhatChangedAndLooksAsIfDrawnWhole) {
  const std::vector<std::uint8_t> noise = [] {
    std::vector<std::uint8_t> rgba(16 * 12 * 4);
    // The pattern runs through the alpha bytes as well, so the picture has pixels of differing
    // opacity and mistakes in blending show up in the comparison.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 37 % 251);
    return rgba;
  }();
  ui::Sprite picture("noise", 16, 12, noise);
  Box(root, 0, 0, 200, 100).SetColor(engine::Color{0.2f, 0.3f, 0.4f, 1});
  ui::Image& scaled = Box(root, 10, 10, 90, 70);
  scaled.SetSprite(&picture);
  ui::Image& plain = Box(root, 165, 65, 195, 95);
  ui::Image& turned = Box(root, 100, 10, 160, 40);
  turned.SetSprite(&picture);
  // The turn goes around the lower left corner, which Box made the pivot.
  turned.transform().SetLocalEulerAngles({0, 0, 20});
  std::string error;
  auto whole = render::SurfaceRenderer::Create(200, 100, error);
  ASSERT_NE(whole, nullptr) << error;
  // A second renderer draws the same canvas and is invalidated each time, so it gives the
  // reference frame without disturbing what the first renderer retains or reports as redrawn.
  auto drawnWhole = [&] {
    whole->Invalidate();
    whole->Draw({&canvas}, engine::Color::Black());
    return whole->ReadPixels().rgba();
  };

  EXPECT_EQ(Draw().rgba(), drawnWhole());
  EXPECT_EQ(renderer->redrawn(), (std::vector<render::PixelBox>{{0, 0, 200, 100}})) << "the first frame is drawn whole";
  Draw();
  EXPECT_TRUE(renderer->redrawn().empty()) << "a frame that shows nothing new draws nothing";

  // At half opacity the backdrop shows through, so it has to be drawn again under the box before
  // the new colour is blended; blending over the old pixels would give another result.
  plain.SetColor(engine::Color{1, 0, 0, 0.5f});
  EXPECT_EQ(Draw().rgba(), drawnWhole());
  ASSERT_EQ(renderer->redrawn().size(), 1u);
  // Canvas heights 65 to 95 become rows 100 - 95 = 5 to 100 - 65 = 35.
  EXPECT_TRUE(renderer->redrawn()[0].Contains({165, 5, 195, 35})) << "the changed box";
  // The box itself is 30 by 30; 34 by 34 allows a margin of two pixels on each side.
  EXPECT_LE(renderer->redrawn()[0].Area(), 34 * 34) << "and no more";

  // A change next to the turned box draws all of it again; a scaled picture is cut exactly.
  scaled.SetColor(engine::Color{0.5f, 1, 1, 0.7f});
  turned.transform().SetLocalEulerAngles({0, 0, 25});
  EXPECT_EQ(Draw().rgba(), drawnWhole());
  // Here the size and colours stay and the position alone changes, so the place the picture left
  // must be restored as well as the new one drawn.
  scaled.transform().SetAnchoredPosition(scaled.transform().anchoredPosition() + engine::Vector2{3, 1});
  EXPECT_EQ(Draw().rgba(), drawnWhole());
}

}  // namespace
