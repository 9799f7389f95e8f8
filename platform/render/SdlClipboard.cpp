/*
 * Passes clipboard text to and from SDL as null-terminated strings, copying what SDL returns
 * before its buffer is freed.
 */
#include "render/SdlClipboard.h"

#include <SDL.h>

#include <string>

namespace render {

void SdlClipboard::SetText(std::string_view text) { SDL_SetClipboardText(std::string(text).c_str()); }

std::string SdlClipboard::GetText() const {
  char* text = SDL_GetClipboardText();
  std::string copy = text != nullptr ? text : "";
  SDL_free(text);
  return copy;
}

}  // namespace render
