/*
 * Runs the chat panel: it builds the emoji buttons, sends typed texts and tapped emoji, and turns
 * received items into bubbles. Sending adds no bubble by itself; bubbles are made only in the
 * receive handlers. An item that arrives while the panel is hidden sets the new-message flag,
 * which Show clears. Layout and scrolling are finished by a routine over the following frames.
 */
#include "Chat/ChatWindow.h"

#include "Chat/ChatEmojiButton.h"
#include "Chat/ChatText.h"
#include "Core/EmojiScriptableObjectSingleton.h"
#include "Networking/TablePlayer.h"
#include "ui/Layout.h"

void ChatWindow::Awake() {
  if (window) window->SetActive(false);
  if (const EmojiScriptableObjectSingleton* emoji = EmojiScriptableObjectSingleton::Instance(); emoji != nullptr && emojiButtonTemplate) {
    for (std::size_t i = 0; i < emoji->emojies.size(); ++i) {
      engine::GameObject& object = engine::Instantiate(emojiButtonTemplate, emojiButtonsParent.get());
      ChatEmojiButton* button = object.GetComponent<ChatEmojiButton>();
      if (button == nullptr) continue;
      // An emoji's number is its position in the list. The click handler keeps a copy, because it
      // runs long after the loop has ended.
      const int emojiId = static_cast<int>(i);
      // The chat block stops texts only.
      button->Bind(emoji->emojies[i].get(), [this, emojiId] {
        // Looked up at each click, since the chat may start after the buttons are built or be gone
        // again.
        if (ChatManager* chat = chatManager()) chat->SendEmojiCmd(emojiId);
      });
    }
  }
  if (chatInput) chatInput->SetCharacterLimit(maxMessageSize);
  subscription_.WaitForChat();
}

void ChatWindow::OnDestroy() { subscription_.End(); }

void ChatWindow::Show() {
  if (window) window->SetActive(true);
  hasNewMessages_ = false;
  // What arrived while the panel was hidden was never laid out: do it now and show the newest,
  // and once more after the frame's own layout pass has placed the scroll view.
  if (messagesParent) RecursiveRebuild(messagesParent->transform());
  ScrollToNewest();
  // The newest bubble's object may be gone already, so the reference is tested as well as the
  // list.
  if (!bubbles_.empty() && bubbles_.back()) {
    lastMessage_ = bubbles_.back()->GetComponent<ChatMessage>();
    StartRoutine(UpdateMessagesDelayed());
  }
}

void ChatWindow::Hide() {
  if (window) window->SetActive(false);
}

bool ChatWindow::CanSendMessage() {
  const TablePlayer* local = TablePlayer::LocalPlayer();
  // Without a local player nothing can be sent. The server tests its own record of the block
  // again, so this check only spares a send that would be dropped.
  return local != nullptr && !local->isChatBlocked;
}

void ChatWindow::SendChatMessage() {
  ChatManager* chat = chatManager();
  if (chat == nullptr || !CanSendMessage() || !chatInput) return;
  const std::string text = chatInput->text();
  // Emptied before the blank test, so a line of spaces is cleared though not sent. When sending is
  // not possible, the return above leaves the typed text in place.
  chatInput->SetText("");
  if (ChatText::IsBlank(text)) return;
  // The max keeps a negative limit from turning into a huge unsigned number, which would cut
  // nothing.
  chat->SendChatMessageCmd(std::string(ChatText::CutToUnits(text, static_cast<std::size_t>(std::max(0, maxMessageSize)))));
}

ChatMessage* ChatWindow::AddBubble() {
  if (!messageTemplate) return nullptr;
  engine::GameObject& object = engine::Instantiate(messageTemplate, messagesParent.get());
  bubbles_.emplace_back(&object);
  while (bubbles_.size() > kMaxBubbles) {
    // An object that is already gone gives null here, and only its entry is dropped.
    if (engine::GameObject* oldest = bubbles_.front().get()) engine::Destroy(*oldest);
    bubbles_.erase(bubbles_.begin());
  }
  return object.GetComponent<ChatMessage>();
}

void ChatWindow::OnMessageReceived(const ChatPlayerData& sender, const std::string& message, Clock::time_point time) {
  ChatMessage* bubble = AddBubble();
  if (bubble == nullptr) return;
  bubble->SetMessage(sender, message, time);
  lastMessage_ = bubble;
  StartRoutine(UpdateMessagesDelayed());
  if (!IsShown()) hasNewMessages_ = true;
}

void ChatWindow::OnEmojiReceived(const ChatPlayerData& sender, int emojiId, Clock::time_point time) {
  ChatMessage* bubble = AddBubble();
  if (bubble == nullptr) return;
  bubble->SetEmoji(sender, emojiId, time);
  lastMessage_ = bubble;
  if (IsShown()) {
    StartRoutine(UpdateMessagesDelayed());
  } else {
    hasNewMessages_ = true;
  }
}

engine::Routine ChatWindow::UpdateMessagesDelayed() {
  co_await engine::NextFrame{};
  // Read through the reference after the wait, because the bubble may have been destroyed in the
  // meantime.
  if (ChatMessage* message = lastMessage_.get()) RecursiveRebuild(message->rectTransform());
  co_await engine::NextFrame{};
  ScrollToNewest();
  co_return;
}

void ChatWindow::ScrollToNewest() {
  if (scrollView) scrollView->SetVerticalNormalizedPosition(0);
}

void ChatWindow::RecursiveRebuild(engine::RectTransform& rect) {
  // Children come before their parent, so each rect is laid out over contents that are already
  // rebuilt.
  for (engine::GameObject* child : rect.gameObject().children()) RecursiveRebuild(child->transform());
  ui::Layout::ForceRebuildImmediate(rect);
}
