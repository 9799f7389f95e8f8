#pragma once

#include <string>

// What the table server knows of the user of an authenticated connection. Attached
// by the server half of the handshake to each connection it authenticates; the
// table framework reads userId and copies the rest into the user's player object.
// A plain record, so header only; its wire form belongs to the networking layer.
struct AuthenticationData {
  // The user's backend id; identifies the user at a table.
  std::string userId;
  // Copied to the user's player object.
  std::string nickname;
  // Copied to the user's player object.
  int avatarIndex = 0;
  // The user's balance when admitted; becomes the player's total balance.
  int initialBalance = 0;
  // The user's ban flag, carried for the server's admission decision.
  bool isBanned = false;
  // Copied to the player object; a chat-blocked sender's text is not relayed.
  bool isChatBlocked = false;

  friend bool operator==(const AuthenticationData&, const AuthenticationData&) = default;
};
