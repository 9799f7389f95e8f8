#pragma once

namespace backend {

// The outcome of the start-up check of a backend.
enum class StoreStatus {
  Available,
  CannotOpen,         // the store file cannot be opened or prepared
  NewerSchema,        // the file was made by a newer version of the backend
  CryptoUnavailable,  // the cryptography library failed to start
  ServiceUnavailable, // the backend service cannot be reached, or its address is not usable
};

const char* StoreStatusName(StoreStatus status);

}  // namespace backend
