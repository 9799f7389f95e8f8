#pragma once

namespace engine {
class Scene;
}

// The table scene "PokerClient" of both game modes: the table artwork of each mode, up to nine
// seats around it with the local player at the bottom, the bank chips and the deal's deck, the
// status line, the move controls, the raise, buy-in and swara windows, the confirmations and
// the sounds, all driven by the game's client code through PokerTableGUI. Laid out on a
// 1920×1080 canvas that scales to the window (readable from 1280×720 up).
class PokerClientScene {
 public:
  static constexpr const char* kName = "PokerClient";
  // The most seats a table shows.
  static constexpr int kMaxSeats = 9;

  // Needs the game's pictures and sounds among the runtime's resources.
  static void Build(engine::Scene& scene);
};
