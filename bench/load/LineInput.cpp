/*
 * Gathers bytes from a descriptor and hands them out line by line, without the newline.
 */
#include "LineInput.h"

#include <poll.h>
#include <unistd.h>

std::optional<std::string> LineInput::Next() {
  while (true) {
    if (const auto end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    if (ended_) return std::nullopt;
    pollfd ready{fd_, POLLIN, 0};
    // A timeout of 0 makes poll return at once, so the read below runs only when it will not wait.
    if (::poll(&ready, 1, 0) <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t count = ::read(fd_, chunk, sizeof chunk);
    if (count <= 0) {
      // Reached only with no whole line left in the buffer, so the end shows after the last line
      // was handed out.
      ended_ = true;
      return std::nullopt;
    }
    buffer_.append(chunk, static_cast<std::size_t>(count));
  }
}
