/*
 * Passes text to a single backend shared by the whole process.
 */
#include "ui/Clipboard.h"

#include "ui/MemoryClipboard.h"

namespace ui {

namespace {

// Built on the first call, and returned by reference so that SetBackend can replace it in place.
std::shared_ptr<ClipboardBackend>& Backend() {
  static std::shared_ptr<ClipboardBackend> backend = std::make_shared<MemoryClipboard>();
  return backend;
}

}  // namespace

void Clipboard::SetText(std::string_view text) { Backend()->SetText(text); }

std::string Clipboard::GetText() { return Backend()->GetText(); }

std::shared_ptr<ClipboardBackend> Clipboard::SetBackend(std::shared_ptr<ClipboardBackend> backend) {
  if (!backend) backend = std::make_shared<MemoryClipboard>();
  // After the swap the parameter holds the previous backend, which goes back to the caller to
  // restore later.
  std::swap(Backend(), backend);
  return backend;
}

}  // namespace ui
