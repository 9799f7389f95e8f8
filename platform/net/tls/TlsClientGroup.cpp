/*
 * Sets up the I/O context's work guard and the shared client TLS context.
 */
#include "net/tls/TlsClientGroup.h"

#include "net/tls/TlsContext.h"

namespace net {

TlsClientGroup::TlsClientGroup(Polling polling) : polling_(polling), work_(io_.get_executor()), tls_(TlsContext::ForClient()) {}

}  // namespace net
