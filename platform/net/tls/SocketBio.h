#pragma once

#include <openssl/bio.h>

namespace net {

// What OpenSSL reads from and writes to on one connection: the connection's non-blocking socket,
// with no buffer of its own in between (records go straight between the kernel and OpenSSL's
// record buffers). It never raises SIGPIPE and remembers why the socket stopped, which OpenSSL's
// own error report does not tell apart. The BIO it opens points at this object, which must
// outlive the SSL that owns the BIO.
class SocketBio {
 public:
  SocketBio() = default;
  SocketBio(const SocketBio&) = delete;
  SocketBio& operator=(const SocketBio&) = delete;

  // A new BIO on `descriptor`, for SSL_set_bio; null when out of memory.
  BIO* Open(int descriptor);

  // Forgets the last failure: called before each OpenSSL call on the connection.
  void ClearFailure() { lastError_ = 0; }
  // errno of the last failed read or write (0 if none, or if it was only "would block").
  int lastError() const { return lastError_; }
  // The peer closed its side: a read returned the end of the stream.
  bool sawEnd() const { return sawEnd_; }

 private:
  static BIO_METHOD* Method();
  static int Write(BIO* bio, const char* data, int size);
  static int Read(BIO* bio, char* data, int size);
  static long Control(BIO* bio, int command, long number, void* pointer);

  int descriptor_ = -1;
  int lastError_ = 0;
  bool sawEnd_ = false;
};

}  // namespace net
