/*
 * Starts the requested SDL subsystems and then the font library, and releases them in reverse
 * order on destruction.
 */
#include "render/SdlLibraries.h"

#include <SDL.h>
#include <SDL_ttf.h>

namespace render {

std::shared_ptr<SdlLibraries> SdlLibraries::Start(std::uint32_t subsystems, std::string& error) {
  if (subsystems != 0 && SDL_InitSubSystem(subsystems) != 0) {
    error = std::string("SDL could not start: ") + SDL_GetError();
    return nullptr;
  }
  if (TTF_Init() != 0) {
    error = std::string("The font library could not start: ") + TTF_GetError();
    // No object exists yet whose destructor could release the subsystems, so they are handed back
    // here.
    if (subsystems != 0) SDL_QuitSubSystem(subsystems);
    return nullptr;
  }
  return std::shared_ptr<SdlLibraries>(new SdlLibraries(subsystems));
}

SdlLibraries::~SdlLibraries() {
  TTF_Quit();
  if (subsystems_ != 0) SDL_QuitSubSystem(subsystems_);
}

}  // namespace render
