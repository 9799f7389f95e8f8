#pragma once

#include "Core/CardsEnum.h"
#include "Core/DisconnectReason.h"
#include "Core/PokerMoves.h"
#include "Core/TableGameMode.h"
#include "Networking/Poker/PokerAction.h"
#include "net/Serializer.h"

// The wire encodings of the system's own enums: the byte-sized ones as their one byte, the
// move flags as 2 unsigned bytes. Readers take any number unchanged, also one that names no
// member. Every synchronized field, call argument and message field of these types uses them.

template <>
struct net::Serializer<TableGameMode> : net::ByteEnumSerializer<TableGameMode> {};
template <>
struct net::Serializer<DisconnectReason> : net::ByteEnumSerializer<DisconnectReason> {};
template <>
struct net::Serializer<CardsEnum> : net::ByteEnumSerializer<CardsEnum> {};
template <>
struct net::Serializer<PokerAction> : net::ByteEnumSerializer<PokerAction> {};
template <>
struct net::Serializer<PokerMoves> : net::UInt16EnumSerializer<PokerMoves> {};
