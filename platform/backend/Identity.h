#pragma once

#include <string>

namespace backend {

// Who asks: nobody signed in, a signed-in user, or the service (the table server and the
// operator's tool), which the access rules let do everything.
struct Identity {
  enum class Kind { Anonymous, User, Service };
  Kind kind = Kind::Anonymous;
  std::string userId;

  static Identity Anonymous() { return Identity{}; }
  static Identity User(std::string userId) { return Identity{Kind::User, std::move(userId)}; }
  static Identity Service() { return Identity{Kind::Service, {}}; }
};

}  // namespace backend
