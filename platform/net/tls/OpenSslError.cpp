#include "net/tls/OpenSslError.h"

#include <openssl/err.h>

namespace net {

std::string TakeOpenSslError() {
  unsigned long last = 0;
  while (const unsigned long code = ERR_get_error()) last = code;
  if (last == 0) return "unknown error";
  const char* reason = ERR_reason_error_string(last);
  return reason ? reason : "error " + std::to_string(last);
}

}  // namespace net
