#pragma once

namespace ui {

// The editing keys an input field understands (a window maps its keyboard onto them). Next and
// Previous (Tab, Shift+Tab) move the focus between fields; the input router handles them.
enum class EditKey { Backspace, Submit, Cancel, Copy, Paste, Next, Previous };

}  // namespace ui
