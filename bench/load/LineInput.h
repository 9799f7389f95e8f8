#pragma once

#include <optional>
#include <string>

// Lines from a descriptor (a worker's standard input), read without ever blocking.
class LineInput {
 public:
  explicit LineInput(int fd) : fd_(fd) {}

  // The next whole line that has arrived, if any.
  std::optional<std::string> Next();
  // The other end has closed it.
  bool ended() const { return ended_; }

 private:
  int fd_;
  std::string buffer_;
  bool ended_ = false;
};
