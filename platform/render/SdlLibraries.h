#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace render {

// Keeps SDL subsystems and the font library initialised while it lives (both count their
// users, so several may exist). Fonts and renderers keep it alive while they need it. Drawing to a surface needs no subsystem; a window needs video.
class SdlLibraries {
 public:
  // Fails (nullptr, with the reason) when a subsystem cannot start.
  static std::shared_ptr<SdlLibraries> Start(std::uint32_t sdlSubsystems, std::string& error);
  ~SdlLibraries();
  SdlLibraries(const SdlLibraries&) = delete;
  SdlLibraries& operator=(const SdlLibraries&) = delete;

 private:
  explicit SdlLibraries(std::uint32_t subsystems) : subsystems_(subsystems) {}
  std::uint32_t subsystems_;
};

}  // namespace render
