#pragma once

#include <string>

#include "render/FontFiles.h"

namespace render {

struct WindowOptions {
  std::string title = "Сека";
  int width = 1280;
  int height = 720;
  bool resizable = true;
  // SDL's software renderer instead of the accelerated one (also the fallback).
  bool software = false;
  FontFiles fonts;
};

}  // namespace render
