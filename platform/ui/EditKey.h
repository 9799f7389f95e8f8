#pragma once

namespace ui {

// The editing keys an input field understands (a window maps its keyboard onto them).
enum class EditKey { Backspace, Submit, Cancel, Copy, Paste };

}  // namespace ui
