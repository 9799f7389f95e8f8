#include "net/tls/SocketBio.h"

#include <cerrno>

#include <sys/socket.h>

#include <openssl/bio.h>

namespace net {

namespace {

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

BIO_METHOD* SocketBio::Method() {
  // Made once and never changed: the table of the BIO's functions.
  static BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "seka socket");
    if (made) {
      BIO_meth_set_write(made, &SocketBio::Write);
      BIO_meth_set_read(made, &SocketBio::Read);
      BIO_meth_set_ctrl(made, &SocketBio::Control);
    }
    return made;
  }();
  return method;
}

BIO* SocketBio::Open(int descriptor) {
  BIO_METHOD* method = Method();
  BIO* bio = method ? BIO_new(method) : nullptr;
  if (!bio) return nullptr;
  descriptor_ = descriptor;
  BIO_set_data(bio, this);
  BIO_set_init(bio, 1);
  return bio;
}

int SocketBio::Write(BIO* bio, const char* data, int size) {
  auto* self = static_cast<SocketBio*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  const ssize_t written = ::send(self->descriptor_, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
  if (written >= 0) return static_cast<int>(written);
  if (WouldBlock(errno)) {
    BIO_set_retry_write(bio);
  } else {
    self->lastError_ = errno;
  }
  return -1;
}

int SocketBio::Read(BIO* bio, char* data, int size) {
  auto* self = static_cast<SocketBio*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  const ssize_t read = ::recv(self->descriptor_, data, static_cast<std::size_t>(size), 0);
  if (read > 0) return static_cast<int>(read);
  if (read == 0) {
    self->sawEnd_ = true;
    return 0;
  }
  if (WouldBlock(errno)) {
    BIO_set_retry_read(bio);
  } else {
    self->lastError_ = errno;
  }
  return -1;
}

long SocketBio::Control(BIO* bio, int command, long, void*) {
  switch (command) {
    case BIO_CTRL_FLUSH:
      return 1;  // nothing is held back: every write goes to the kernel
    case BIO_CTRL_EOF:
      return static_cast<SocketBio*>(BIO_get_data(bio))->sawEnd_ ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace net
