/*
 * Turns a start-up outcome into its enumerator's own spelling, as a string literal nobody frees; a
 * value outside the enumeration gives "Unknown".
 */
#include "backend/StoreStatus.h"

namespace backend {

const char* StoreStatusName(StoreStatus status) {
  switch (status) {
    case StoreStatus::Available: return "Available";
    case StoreStatus::CannotOpen: return "CannotOpen";
    case StoreStatus::NewerSchema: return "NewerSchema";
    case StoreStatus::CryptoUnavailable: return "CryptoUnavailable";
    case StoreStatus::ServiceUnavailable: return "ServiceUnavailable";
  }
  return "Unknown";
}

}  // namespace backend
