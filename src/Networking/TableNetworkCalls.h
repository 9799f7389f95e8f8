#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/CardsEnum.h"
#include "Networking/NetworkSerializers.h"
#include "Networking/Poker/PokerAction.h"
#include "engine/Ref.h"
#include "net/CallSignature.h"
#include "net/NetworkObject.h"

// The commands and remote calls of the table wire protocol, with the argument types their
// payloads carry. Where the signature text can be written down, the id is computed from it at
// compile time; the chat's calls, whose signatures name the sending connection's or the
// sender object's type, carry their known hashes. The networked classes bind these to their
// handlers (TablePlayer, PokerTablePlayer, PokerTableController, ChatManager).
struct TableNetworkCalls {
  // TablePlayer
  static constexpr net::Command<std::int16_t> JoinTableCmd{"System.Void TablePlayer::JoinTableCmd(System.Int16)"};
  static constexpr net::Command<> LeaveTableCmd{"System.Void TablePlayer::LeaveTableCmd()"};
  static constexpr net::Command<> ReturnToGameCmd{"System.Void TablePlayer::ReturnToGameCmd()"};

  // PokerTablePlayer, in registration order
  static constexpr net::Command<int> ApproveJoinCmd{"System.Void PokerTablePlayer::ApproveJoinCmd(System.Int32)"};
  static constexpr net::Command<int> RaiseCmd{"System.Void PokerTablePlayer::RaiseCmd(System.Int32)"};
  static constexpr net::Command<> MatchCmd{"System.Void PokerTablePlayer::MatchCmd()"};
  static constexpr net::Command<> AllInCmd{"System.Void PokerTablePlayer::AllInCmd()"};
  static constexpr net::Command<> DarkCheckCmd{"System.Void PokerTablePlayer::DarkCheckCmd()"};
  static constexpr net::Command<> FallCmd{"System.Void PokerTablePlayer::FallCmd()"};
  static constexpr net::Command<> ViewCardsCmd{"System.Void PokerTablePlayer::ViewCardsCmd()"};
  static constexpr net::Command<> RefuseSwaraJoinCmd{"System.Void PokerTablePlayer::RefuseSwaraJoinCmd()"};
  static constexpr net::Command<int> AcceptSwaraJoinCmd{"System.Void PokerTablePlayer::AcceptSwaraJoinCmd(System.Int32)"};
  static constexpr net::Command<> RequestReApproveCmd{"System.Void PokerTablePlayer::RequestReApproveCmd()"};
  static constexpr net::Rpc<PokerAction> ActionTakenRpc{"System.Void PokerTablePlayer::ActionTakenRpc(PokerTableController/PokerAction)"};
  static constexpr net::Rpc<int, int, int, int, int, CardsEnum, CardsEnum, CardsEnum, std::uint16_t, bool> GameFinishedRpc{
      "System.Void PokerTablePlayer::GameFinishedRpc(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,CardsEnum,"
      "CardsEnum,CardsEnum,System.UInt16,System.Boolean)"};

  // PokerTableController
  static constexpr net::Rpc<double> GiveCardsRpc{"System.Void PokerTableController::GiveCardsRpc(System.Double)"};

  // ChatManager: any client of the table may send its commands; the handler takes the sender.
  static constexpr net::Command<std::optional<std::string>> SendChatMessageCmd{"SendChatMessageCmd", 0xC094FDCCu,
                                                                               net::CommandAuthority::AnyObserver};
  static constexpr net::Command<int> SendEmojiCmd{"SendEmojiCmd", 0xFA6D5A14u, net::CommandAuthority::AnyObserver};
  static constexpr net::Rpc<engine::Ref<net::NetworkObject>, std::optional<std::string>> SendChatMessageRpc{"SendChatMessageRpc",
                                                                                                             0x49568683u};
  static constexpr net::Rpc<engine::Ref<net::NetworkObject>, int> SendEmojiRpc{"SendEmojiRpc", 0x3432FE0Du};
};
