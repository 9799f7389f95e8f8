#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

class ChatWindow;

// The chat's unread badge: shown exactly while the chat window has new messages.
class ChatAlertIcon : public engine::Component {
 public:
  // Scene values.
  engine::Ref<ChatWindow> chatWindow;
  engine::Ref<engine::GameObject> alertIcon;

 protected:
  void Update() override;
};
