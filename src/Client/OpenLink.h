#pragma once

#include <string>

#include "engine/Component.h"

// Opens an address in the browser; bound to a button with its address. Only http(s)
// addresses are opened, without a shell.
class OpenLink : public engine::Component {
 public:
  void Open(const std::string& url);
};
