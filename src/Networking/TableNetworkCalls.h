/*
 * Gives both ends of the table protocol one compile-time constant per remote call, so sender and
 * receiver cannot drift apart. A sender passes the constant with its arguments, as TablePlayer
 * does with SendCommand, and the receiving class binds the same constant to a handler in its
 * RemoteCallTable. The template arguments fix the payload types, while the text or the explicit
 * number identifies the call. The nested structs serve another path: a server-only method hands
 * its constant to the guard before it does any work.
 */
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
// payloads carry, and the signatures of the server-only methods for their guards. Where the signature text can be written down, the id is computed from it at
// compile time; the chat's calls, whose signatures name the sending connection's or the
// sender object's type, carry their known hashes. The networked classes bind these to their
// handlers (TablePlayer, PokerTablePlayer, PokerTableController, ChatManager).
struct TableNetworkCalls {
  // TablePlayer
  static constexpr net::Command<std::int16_t> JoinTableCmd{"System.Void TablePlayer::JoinTableCmd(System.Int16)"};
  // An empty template list means no payload, matching the empty parentheses in the text. The
  // player meant is the object the command is sent on, so the handler works on itself.
  static constexpr net::Command<> LeaveTableCmd{"System.Void TablePlayer::LeaveTableCmd()"};
  static constexpr net::Command<> ReturnToGameCmd{"System.Void TablePlayer::ReturnToGameCmd()"};

  // PokerTablePlayer, in registration order
  static constexpr net::Command<int> ApproveJoinCmd{"System.Void PokerTablePlayer::ApproveJoinCmd(System.Int32)"};
  // The argument type is written twice, as a C++ type and inside the text, and both must change
  // together: int pairs with System.Int32, std::int16_t with System.Int16.
  static constexpr net::Command<int> RaiseCmd{"System.Void PokerTablePlayer::RaiseCmd(System.Int32)"};
  static constexpr net::Command<> MatchCmd{"System.Void PokerTablePlayer::MatchCmd()"};
  static constexpr net::Command<> AllInCmd{"System.Void PokerTablePlayer::AllInCmd()"};
  static constexpr net::Command<> DarkCheckCmd{"System.Void PokerTablePlayer::DarkCheckCmd()"};
  static constexpr net::Command<> FallCmd{"System.Void PokerTablePlayer::FallCmd()"};
  static constexpr net::Command<> ViewCardsCmd{"System.Void PokerTablePlayer::ViewCardsCmd()"};
  static constexpr net::Command<> RefuseSwaraJoinCmd{"System.Void PokerTablePlayer::RefuseSwaraJoinCmd()"};
  // Unlike the refusal above, accepting carries a number, which AcceptSwaraJoinServer also takes
  // after the player.
  static constexpr net::Command<int> AcceptSwaraJoinCmd{"System.Void PokerTablePlayer::AcceptSwaraJoinCmd(System.Int32)"};
  static constexpr net::Command<> RequestReApproveCmd{"System.Void PokerTablePlayer::RequestReApproveCmd()"};
  // The slash in the text marks PokerAction as a type nested in PokerTableController, although the
  // C++ type stands on its own. The text has to keep the nested spelling, because the id is
  // computed from it.
  static constexpr net::Rpc<PokerAction> ActionTakenRpc{"System.Void PokerTablePlayer::ActionTakenRpc(PokerTableController/PokerAction)"};
  // Ten arguments: five ints, three cards, an unsigned 16-bit number and a bool, in the same order
  // as in the text. The five ints share a type, as do the cards, so the compiler does not notice
  // two swapped values at a call. The two string pieces join into one literal, which is why the
  // first ends with a comma and neither has a space at the seam.
  static constexpr net::Rpc<int, int, int, int, int, CardsEnum, CardsEnum, CardsEnum, std::uint16_t, bool> GameFinishedRpc{
      "System.Void PokerTablePlayer::GameFinishedRpc(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,CardsEnum,"
      "CardsEnum,CardsEnum,System.UInt16,System.Boolean)"};

  // PokerTableController
  static constexpr net::Rpc<double> GiveCardsRpc{"System.Void PokerTableController::GiveCardsRpc(System.Double)"};

  // ChatManager: any client of the table may send its commands; the handler takes the sender.
  static constexpr net::Command<std::optional<std::string>> SendChatMessageCmd{"SendChatMessageCmd", 0xC094FDCCu,
                                                                               net::CommandAuthority::AnyObserver};
  // The first text here is a bare method name and not a signature, so the id cannot be derived
  // from it and the number has to be given. The last argument opens the command to observers who
  // do not own the object.
  static constexpr net::Command<int> SendEmojiCmd{"SendEmojiCmd", 0xFA6D5A14u, net::CommandAuthority::AnyObserver};
  // The payload is an object reference followed by the text. The text is optional, so a missing
  // string stays distinct from an empty one.
  static constexpr net::Rpc<engine::Ref<net::NetworkObject>, std::optional<std::string>> SendChatMessageRpc{"SendChatMessageRpc",
                                                                                                             0x49568683u};
  // Same shape as the message call, with an int in place of the text; SendEmojiCmd carries that
  // int without the object reference.
  static constexpr net::Rpc<engine::Ref<net::NetworkObject>, int> SendEmojiRpc{"SendEmojiRpc", 0x3432FE0Du};

  // The server-only methods, one struct per class: the signature each method's guard logs when
  // it is called with no server active (net::CallGuards::ServerActive).
  struct TablePlayerServer {
    // TableController has a method of the same name, and TablePlayer's version calls it. The class
    // name in the text tells the two apart in the log.
    static constexpr net::CallSignature LeaveTableServer{"System.Void TablePlayer::LeaveTableServer()"};
  };
  // These are plain CallSignature values with no argument types, unlike the commands and remote
  // calls above. The parameter types appear only in the text, so the compiler does not check them
  // against the methods.
  struct TableControllerServer {
    static constexpr net::CallSignature AddUser{"System.Void TableController::AddUser(ClientConnection)"};
    static constexpr net::CallSignature PlayerWantsToJoinTable{"System.Void TableController::PlayerWantsToJoinTable(TablePlayer,System.Int16)"};
    static constexpr net::CallSignature ApproveJoinServer{"System.Void TableController::ApproveJoinServer(TablePlayer)"};
    static constexpr net::CallSignature ReApproveServer{"System.Void TableController::ReApproveServer(TablePlayer)"};
    static constexpr net::CallSignature LeaveTableServer{"System.Void TableController::LeaveTableServer(TablePlayer)"};
    static constexpr net::CallSignature SetOffGameDisconnectTimeServer{"System.Void TableController::SetOffGameDisconnectTimeServer(TablePlayer)"};
    static constexpr net::CallSignature ReturnToGameServer{"System.Void TableController::ReturnToGameServer(TablePlayer)"};
    static constexpr net::CallSignature RemoveAndDisconnectUserServer{"System.Void TableController::RemoveAndDisconnectUserServer(System.String,DisconnectReason)"};
    static constexpr net::CallSignature UpdateTickTable{"System.Void TableController::UpdateTickTable()"};
    static constexpr net::CallSignature SetIsPlaying{"System.Void TableController::SetIsPlaying(System.Boolean)"};
    static constexpr net::CallSignature TerminateServer{"System.Void TableController::TerminateServer()"};
    static constexpr net::CallSignature UpdateOnlineTime{"System.Void TableController::UpdateOnlineTime(System.String)"};
    static constexpr net::CallSignature SetUserActiveGame{"System.Void TableController::SetUserActiveGame(System.String,System.Boolean)"};
    static constexpr net::CallSignature ReturnAllUserBalance{"System.Void TableController::ReturnAllUserBalance(TablePlayer)"};
    static constexpr net::CallSignature ReturnUserBalance{"System.Void TableController::ReturnUserBalance(TablePlayer,System.Int32)"};
    // Two overloads share the name ReturnUserBalance, but two constants in one struct cannot. This
    // one gets a longer name while its text keeps the real method name, with a string parameter
    // instead of a player.
    static constexpr net::CallSignature ReturnUserBalanceOfUserId{"System.Void TableController::ReturnUserBalance(System.String,System.Int32)"};
    static constexpr net::CallSignature AlignUserBalance{"System.Void TableController::AlignUserBalance(TablePlayer,System.Int32)"};
    static constexpr net::CallSignature TakeUserBalance{"System.Void TableController::TakeUserBalance(TablePlayer,System.Int32)"};
    static constexpr net::CallSignature BuildAndSendMatchHistory{"System.Void TableController::BuildAndSendMatchHistory(System.String[])"};
  };
  struct TablesManagerServer {
    // The text starts with the return type, here TableCreation, where the other signatures have
    // System.Void.
    static constexpr net::CallSignature CreateTable{"TableCreation TablesManager::CreateTable(TableSettings)"};
    static constexpr net::CallSignature TableTerminatedServer{"System.Void TablesManager::TableTerminatedServer(TableController)"};
  };
  // Several entries pair with a player command, such as RaiseCmd with RaiseServer and FallCmd with
  // FallServer. The signatures of the turn actions name no player, whereas those for approving,
  // re-approving and accepting a swara take him as a parameter.
  struct PokerTableControllerServer {
    static constexpr net::CallSignature GiveCardsServer{"System.Void PokerTableController::GiveCardsServer()"};
    static constexpr net::CallSignature NextTurn{"System.Void PokerTableController::NextTurn()"};
    static constexpr net::CallSignature RaiseServer{"System.Void PokerTableController::RaiseServer(System.Int32)"};
    static constexpr net::CallSignature MatchServer{"System.Void PokerTableController::MatchServer()"};
    static constexpr net::CallSignature AllInServer{"System.Void PokerTableController::AllInServer()"};
    static constexpr net::CallSignature DarkCheckServer{"System.Void PokerTableController::DarkCheckServer()"};
    static constexpr net::CallSignature FallServer{"System.Void PokerTableController::FallServer()"};
    static constexpr net::CallSignature ViewCardsServer{"System.Void PokerTableController::ViewCardsServer()"};
    // TableControllerServer holds a constant of the same name. Keeping one struct per class lets
    // both exist, and each guard must use the one of its own class for the log to name the right
    // method.
    static constexpr net::CallSignature SetIsPlaying{"System.Void PokerTableController::SetIsPlaying(System.Boolean)"};
    static constexpr net::CallSignature AutoReApproveServer{"System.Void PokerTableController::AutoReApproveServer(TablePlayer)"};
    static constexpr net::CallSignature RequestReApproveServer{"System.Void PokerTableController::RequestReApproveServer(PokerTablePlayer)"};
    // Differs from TableController's ApproveJoinServer by taking a PokerTablePlayer and an
    // additional int, the argument type that ApproveJoinCmd carries.
    static constexpr net::CallSignature ApproveJoinServer{"System.Void PokerTableController::ApproveJoinServer(PokerTablePlayer,System.Int32)"};
    static constexpr net::CallSignature AcceptSwaraJoinServer{"System.Void PokerTableController::AcceptSwaraJoinServer(PokerTablePlayer,System.Int32)"};
    static constexpr net::CallSignature StopAndReturnAllBalances{"System.Void PokerTableController::StopAndReturnAllBalances()"};
  };
  struct PokerTablePlayerDataServer {
    static constexpr net::CallSignature SetCardsServer{"System.Void PokerTablePlayerData::SetCardsServer(CardsEnum,CardsEnum,CardsEnum)"};
    static constexpr net::CallSignature ShowCardsServer{"System.Void PokerTablePlayerData::ShowCardsServer()"};
    static constexpr net::CallSignature ClearCardsServer{"System.Void PokerTablePlayerData::ClearCardsServer()"};
  };
};
