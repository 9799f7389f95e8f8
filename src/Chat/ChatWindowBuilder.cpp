/*
 * Assembles the whole chat object tree in code and hands the pieces to the components that run it.
 * Build creates the chat root with ChatWindow and ChatAlertIcon on it, then the opening button,
 * the panel and its contents, and only after that fills in ChatWindow's fields and hooks up the
 * buttons. BuildMessage and BuildEmojiButton are not called here; Build stores them as templates,
 * so their objects come into being when ChatWindow needs a bubble or an emoji button. The layout
 * constants are shared between neighbouring parts, so changing one moves several rectangles
 * together.
 */
#include "Chat/ChatWindowBuilder.h"

#include "Chat/ChatAlertIcon.h"
#include "Chat/ChatEmojiButton.h"
#include "Chat/ChatMessage.h"
#include "Chat/ChatWindow.h"
#include "Client/UiFactory.h"
#include "engine/Runtime.h"
#include "ui/ContentSizeFitter.h"
#include "ui/HorizontalLayoutGroup.h"
#include "ui/LayoutElement.h"
#include "ui/RectMask.h"
#include "ui/ScrollRect.h"
#include "ui/VerticalLayoutGroup.h"

namespace {

using Style = UiFactory::TextStyle;

constexpr engine::Vector2 kPanelSize{620, 820};
constexpr float kPad = 20;
constexpr float kHeaderHeight = 64;
constexpr float kInputHeight = 64;
// With the gap below, each emoji button takes 40 units of the row, so 14 of them need 14 * 36 + 13
// * 4 = 556 of the panel's 620.
constexpr float kEmojiSize = 36;
constexpr float kEmojiGap = 4;
constexpr float kScrollbarWidth = 12;
constexpr const char* kBubbleSprite = "frames/bubble";
const engine::Color kOwnBubble{0.21f, 0.42f, 0.30f, 0.95f};
const engine::Color kOtherBubble{0.16f, 0.2f, 0.22f, 0.95f};
const engine::Color kBadge{0.86f, 0.2f, 0.17f, 1};
const engine::Color kTrack{1, 1, 1, 0.08f};
const engine::Color kHandle{1, 1, 1, 0.35f};

// A frame for a bubble's content, under a layout group that sizes it to the content.
ui::Image& Frame(const UiFactory& factory, engine::GameObject& parent, const char* name, engine::Color color, float padding) {
  // The returned image is the frame itself; callers add the content as a child of its object so
  // that the layout group below wraps it.
  engine::GameObject& object = factory.Node(parent, name, UiRect::Item(-1));
  auto& image = object.AddComponent<ui::Image>();
  image.SetSprite(factory.SpriteAt(kBubbleSprite));
  image.SetType(ui::ImageType::Sliced);
  image.SetColor(color);
  // The frame takes no pointer hits, so drags and the wheel over a bubble are left to the view
  // image behind it.
  image.SetRaycastTarget(false);
  auto& group = object.AddComponent<ui::VerticalLayoutGroup>();
  // The last two paddings are half the first two: 14 gives 14 and 7 around a text, 6 gives 6 and 3
  // around an emoji.
  group.SetPadding({padding, padding, padding / 2, padding / 2});
  group.SetChildControl(true, true);
  return image;
}

}  // namespace

void ChatWindowBuilder::BuildMessage(engine::GameObject& root) {
  const UiFactory factory;
  root.SetName("ChatMessage");
  auto& group = root.AddComponent<ui::VerticalLayoutGroup>();
  group.SetSpacing(4);
  group.SetChildControl(true, true);
  // Without forced expansion a short text keeps a frame of its own size instead of one stretched
  // over the whole column.
  group.SetChildForceExpand(false, false);
  auto& message = root.AddComponent<ChatMessage>();
  message.layoutGroup = &group;
  message.senderText = &factory.Label(root, "Sender", "", Style::Caption, UiRect::Item(-1));
  // A long nickname stays on one line rather than making the bubble taller.
  message.senderText->SetWrap(false);
  // One template serves both kinds of item, so each bubble is built with a text frame and an emoji
  // frame, and ChatMessage receives the widgets of both.
  ui::Image& textFrame = Frame(factory, root, "TextFrame", kOtherBubble, 14);
  message.messageText = &factory.Label(textFrame.gameObject(), "Text", "", Style::Body, UiRect::Item(-1));
  ui::Image& emojiFrame = Frame(factory, root, "EmojiFrame", kOtherBubble, 6);
  auto& emoji = factory.Node(emojiFrame.gameObject(), "Emoji", UiRect::Item({64, 64})).AddComponent<ui::Image>();
  emoji.SetPreserveAspect(true);
  emoji.SetRaycastTarget(false);
  message.emojiImage = &emoji;
  // Both frames start in the other players' colour; ChatMessage is given the two colours because
  // the sender is not known when the template runs.
  message.ownColor = kOwnBubble;
  message.otherColor = kOtherBubble;
}

void ChatWindowBuilder::BuildEmojiButton(engine::GameObject& root) {
  root.SetName("EmojiButton");
  // The template is handed a ready root, so the fixed 36 by 36 item size is applied to it here
  // instead of through factory.Node.
  UiRect::Item({kEmojiSize, kEmojiSize}).ApplyTo(root);
  auto& image = root.AddComponent<ui::Image>();
  image.SetPreserveAspect(true);
  auto& button = root.AddComponent<ui::Button>();
  button.SetTargetGraphic(&image);
  button.SetColors(ClientTheme::kButtonTints);
  auto& emojiButton = root.AddComponent<ChatEmojiButton>();
  emojiButton.image = &image;
  emojiButton.button = &button;
}

ChatWindowBuilder::Built ChatWindowBuilder::Build(engine::GameObject& parent) {
  // A named local declared first is destroyed last, so the batch stays open until Build returns,
  // with the fields and click handlers in place.
  engine::CreationBatch batch(engine::Runtime::Current());  // the fields are set before the components wake
  const UiFactory factory;
  engine::GameObject& root = factory.Node(parent, "Chat", UiRect::Fill());
  auto& chat = root.AddComponent<ChatWindow>();

  // The button that opens the panel, with the badge on its corner.
  UiFactory::ThemedButton open = factory.Button(root, "OpenChat", "Чат", UiFactory::ButtonStyle::Info, UiRect::At({0, 0}, {24, 24}, {180, 68}));
  ui::Image& badge = factory.Node(open.button.gameObject(), "Unread", UiRect::At({1, 1}, {8, 8}, {26, 26})).AddComponent<ui::Image>();
  badge.SetSprite(factory.SpriteAt(ClientTheme::kSprites.circle));
  badge.SetColor(kBadge);
  badge.SetRaycastTarget(false);
  // Hidden from the start, in agreement with HasNewMessages, which begins as false.
  badge.gameObject().SetActive(false);
  // The alert sits on the root and not on the badge, because the badge it controls is switched off
  // while the root stays active.
  auto& alert = root.AddComponent<ChatAlertIcon>();
  alert.chatWindow = &chat;
  alert.alertIcon = &badge.gameObject();

  // The opening button ends at 24 + 68 = 92, so a panel starting at 108 leaves it uncovered by 16
  // units and it can also close the panel.
  ui::Image& panel = factory.Panel(root, "Window", UiRect::At({0, 0}, {24, 108}, kPanelSize));
  engine::GameObject& box = panel.gameObject();
  factory.Label(box, "Title", "Чат", Style::Heading, UiRect::At({0, 1}, {kPad + 8, -kPad}, {300, kHeaderHeight}));
  UiFactory::ThemedButton close = factory.Button(box, "Close", "×", UiFactory::ButtonStyle::Secondary, UiRect::At({1, 1}, {-kPad, -kPad}, {60, 60}));
  close.caption.SetFontSize(36);

  // The bubbles: a column that grows downwards inside a masked view; position 0 is its bottom.
  const float bottom = kPad + kInputHeight + ClientTheme::kSpacing.gap + kEmojiSize + ClientTheme::kSpacing.gap;
  // The top inset is 20 + 64 + 8 = 92 and the bottom one 20 + 64 + 18 + 36 + 18 = 156, which
  // leaves the bubbles 820 - 92 - 156 = 572 units. The right inset of 38 keeps room for the
  // scrollbar and 6 units of air.
  engine::GameObject& view = factory.Node(box, "Messages", UiRect::Fill(kPad, kPad + kScrollbarWidth + 6, kPad + kHeaderHeight + 8, bottom));
  auto& viewImage = view.AddComponent<ui::Image>();  // catches drags and the wheel between bubbles
  viewImage.SetSprite(factory.SpriteAt(ClientTheme::kSprites.white));
  viewImage.SetColor({0, 0, 0, 0.18f});
  view.AddComponent<ui::RectMask>();
  auto& scroll = view.AddComponent<ui::ScrollRect>();
  // The column starts with no height; the fitter below sets it from the bubbles, and the scroll
  // range follows from that.
  engine::GameObject& content = factory.Node(view, "Content", UiRect::Top(0));
  auto& column = content.AddComponent<ui::VerticalLayoutGroup>();
  column.SetSpacing(12);
  column.SetPadding({10, 10, 10, 10});
  column.SetChildControl(true, true);
  // Bubbles are stretched to the column's width but never in height, so a few of them do not
  // spread out to fill the space.
  column.SetChildForceExpand(true, false);
  content.AddComponent<ui::ContentSizeFitter>().SetVerticalFit(ui::FitMode::PreferredSize);
  scroll.SetContent(&content);

  // The track is a sibling of the view, not its child, so the mask does not clip it. Its left
  // inset is 620 - 20 - 12 = 588, which with the right inset of 20 leaves exactly the 12 units of
  // its width.
  ui::Image& track = factory.Node(box, "Scrollbar", UiRect::Fill(kPanelSize.x - kPad - kScrollbarWidth, kPad, kPad + kHeaderHeight + 8, bottom))
                         .AddComponent<ui::Image>();
  track.SetSprite(factory.SpriteAt(ClientTheme::kSprites.white));
  track.SetColor(kTrack);
  ui::Image& handle = factory.Node(track.gameObject(), "Handle", UiRect::Fill()).AddComponent<ui::Image>();
  handle.SetSprite(factory.SpriteAt(ClientTheme::kSprites.white));
  handle.SetColor(kHandle);
  auto& scrollbar = track.gameObject().AddComponent<ui::Scrollbar>();
  // Bottom to top makes the bar's zero its lower end, matching the scroll position 0 that shows
  // the newest bubble.
  scrollbar.SetDirection(ui::SlideDirection::BottomToTop);
  scrollbar.SetHandleRect(&handle.gameObject());
  scroll.SetVerticalScrollbar(&scrollbar);

  engine::GameObject& emojiRow = factory.Node(box, "Emoji", UiRect::Bottom(kEmojiSize, kPad));
  // Lifts the row above the input: 20 + 64 + 18 = 102 from the panel's bottom. The view's bottom
  // inset counts on this, so change both together.
  emojiRow.transform().SetAnchoredPosition({0, kPad + kInputHeight + ClientTheme::kSpacing.gap});
  auto& emojiGroup = emojiRow.AddComponent<ui::HorizontalLayoutGroup>();
  emojiGroup.SetSpacing(kEmojiGap);
  emojiGroup.SetChildAlignment(ui::TextAnchor::MiddleCenter);
  emojiGroup.SetChildControl(true, true);

  engine::GameObject& inputRow = factory.Row(box, "Input", UiRect::Bottom(kInputHeight, kPad), ClientTheme::kSpacing.smallGap);
  UiFactory::ThemedInput input = factory.Input(inputRow, "Field", "Повідомлення", UiRect::Item(-1));
  // Relies on the factory having given the field a LayoutElement. The flexible width lets the
  // field take what the 200-unit send button leaves.
  input.field.gameObject().GetComponent<ui::LayoutElement>()->SetFlexibleWidth(1);
  UiFactory::ThemedButton send = factory.Button(inputRow, "Send", "Надіслати", UiFactory::ButtonStyle::Primary, UiRect::Item({200, -1}));

  // ChatWindow shows and hides the panel only, not the root, so the opening button and the
  // component itself stay active.
  chat.window = &box;
  chat.scrollView = &scroll;
  chat.messagesParent = &content;
  chat.messageTemplate = &ChatWindowBuilder::BuildMessage;
  chat.chatInput = &input.field;
  chat.emojiButtonsParent = &emojiRow;
  chat.emojiButtonTemplate = &ChatWindowBuilder::BuildEmojiButton;

  // The handlers hold a Ref and test it on each call, so a click that comes after the chat is
  // destroyed does nothing; a plain reference would dangle.
  const engine::Ref<ChatWindow> window(&chat);
  open.button.onClick.Add([window] {
    if (!window) return;
    if (window->IsShown()) {
      window->Hide();
    } else {
      window->Show();
    }
  });
  close.button.onClick.Add([window] {
    if (window) window->Hide();
  });
  send.button.onClick.Add([window] {
    if (window) window->SendChatMessage();
  });
  // The submitted text is ignored because SendChatMessage takes none; Enter and the send button
  // thus share one path.
  input.field.onSubmit.Add([window](const std::string&) {
    if (window) window->SendChatMessage();
  });
  return Built{chat, alert, open.button, close.button, send.button};
}
