#pragma once

#include <string>

namespace net {

// Empties this thread's OpenSSL error queue and describes its most recent entry ("unknown
// error" when the queue was empty), so one failure never leaks into the next report.
std::string TakeOpenSslError();

}  // namespace net
