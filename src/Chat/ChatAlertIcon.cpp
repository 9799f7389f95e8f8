/*
 * Compares the badge with the window's state on each update and switches it only on a difference.
 */
#include "Chat/ChatAlertIcon.h"

#include "Chat/ChatWindow.h"

void ChatAlertIcon::Update() {
  if (!alertIcon) return;
  const bool lit = chatWindow && chatWindow->HasNewMessages();
  if (alertIcon->activeSelf() != lit) alertIcon->SetActive(lit);
}
