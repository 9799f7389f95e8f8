// How the renderer draws image types, masks and colour modifiers, on small frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "render/SurfaceRenderer.h"
#include "ui/Canvas.h"
#include "ui/Image.h"
#include "ui/RectMask.h"
#include "uikit/GradientModifier.h"

namespace {

struct RenderFixture : testing::Test {
  engine::Runtime runtime;
  std::unique_ptr<render::SurfaceRenderer> renderer;
  engine::GameObject& root = runtime.scenes().activeScene().CreateRoot("Canvas");
  ui::Canvas& canvas = root.AddComponent<ui::Canvas>();

  void SetUp() override {
    std::string error;
    renderer = render::SurfaceRenderer::Create(200, 100, error);
    ASSERT_NE(renderer, nullptr) << error;
    canvas.SetReferenceResolution({200, 100});
  }
  // A white image covering the canvas rectangle [x0, x1] x [y0, y1] (canvas units, y up).
  ui::Image& Box(engine::GameObject& parent, float x0, float y0, float x1, float y1) {
    auto& object = parent.CreateChild("Box");
    object.transform().SetAnchors({0, 0}, {0, 0});
    object.transform().SetPivot({0, 0});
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
  EXPECT_EQ(frame.Pixel(20, 50)[0], 255);
  EXPECT_EQ(frame.Pixel(80, 50)[0], 0);
  bar.SetFillMethod(ui::FillMethod::Vertical);
  bar.SetFillOrigin(ui::FillOrigin::Start);  // from the bottom
  frame = Draw();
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
  EXPECT_EQ(frame.Pixel(10, 50)[2], 0);
}

TEST_F(RenderFixture, GradientModifierColoursAlongItsAxisAndFollowsItsOffset) {
  auto& bar = Box(root, 0, 0, 200, 100);
  auto& gradient = bar.gameObject().AddComponent<uikit::GradientModifier>();
  gradient.SetStops({{0, engine::Color{1, 0, 0, 1}}, {1, engine::Color{0, 0, 1, 1}}});
  render::FrameImage frame = Draw();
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
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  EXPECT_FALSE(render::FrameImage().WritePng(path, error));
}

}  // namespace
