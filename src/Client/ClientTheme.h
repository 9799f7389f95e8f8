#pragma once

#include "engine/Math.h"
#include "ui/Selectable.h"

// The client's look in one place: the reference canvas, colours, font sizes, spacing and the
// generated pictures every screen is built from (app/content paints them under these paths).
// Screens take their values from here through UiFactory rather than choosing their own.
namespace ClientTheme {

// Every client scene is laid out on this canvas and scaled to the window.
inline constexpr engine::Vector2 kReferenceResolution{1920, 1080};
// Blend of following the width (0) and the height (1) when the window's shape differs.
inline constexpr float kMatchWidthOrHeight = 0.5f;

struct Palette {
  engine::Color text{0.953f, 0.933f, 0.875f, 1};           // warm white
  engine::Color textSecondary{0.682f, 0.725f, 0.702f, 1};  // grey-green
  engine::Color placeholder{0.45f, 0.5f, 0.48f, 1};
  engine::Color accent{0.89f, 0.722f, 0.314f, 1};  // gold
  engine::Color error{1.0f, 0.541f, 0.478f, 1};
  engine::Color success{0.498f, 0.831f, 0.604f, 1};
  engine::Color overlay{0.0f, 0.0f, 0.0f, 0.62f};  // behind modal windows and the blocker
  engine::Color divider{1, 1, 1, 0.12f};
};
inline constexpr Palette kColors{};

struct FontSizes {
  int title = 72;
  int heading = 40;
  int body = 28;
  int caption = 22;
  int identifier = 15;  // the widest 28-character user id fits the profile column
  int button = 28;
  int value = 32;
};
inline constexpr FontSizes kFonts{};

// Canvas units.
struct Spacing {
  float panelPadding = 40;
  float gap = 18;
  float smallGap = 8;
  float controlHeight = 68;
  float captionHeight = 30;
  float buttonWidth = 280;
};
inline constexpr Spacing kSpacing{};

// Paths of the generated pictures.
struct Sprites {
  const char* backdrop = "frames/backdrop";
  const char* panel = "frames/panel";
  const char* input = "frames/input";
  const char* white = "frames/white";
  const char* circle = "frames/circle";
  const char* primaryButton = "buttons/green";
  const char* secondaryButton = "buttons/grey";
  const char* dangerButton = "buttons/red";
  const char* accentButton = "buttons/gold";
  const char* infoButton = "buttons/blue";
};
inline constexpr Sprites kSprites{};

// Tints of buttons: slightly dimmed at rest so that hover can brighten them.
inline constexpr ui::Selectable::Colors kButtonTints{
    {0.88f, 0.88f, 0.88f, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0.68f, 0.68f, 0.68f, 1}, {0.45f, 0.45f, 0.45f, 0.75f}};
// Tints of input frames (a white edge on a dark fill): grey at rest, lighter on hover, gold
// while focused.
inline constexpr ui::Selectable::Colors kInputTints{
    {0.42f, 0.47f, 0.45f, 1}, {0.66f, 0.71f, 0.69f, 1}, {0.89f, 0.722f, 0.314f, 1}, {0.89f, 0.722f, 0.314f, 1}, {0.3f, 0.32f, 0.31f, 0.8f}};
}  // namespace ClientTheme
