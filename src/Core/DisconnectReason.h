#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Core/EnumMember.h"

// Why a table server removed a user, or why the client gave up a connection.
// One byte; travels in DisconnectMessage and in the handshake answer.
enum class DisconnectReason : std::uint8_t {
  Silent = 0,
  Unknown = 1,
  ManualDisconnect = 2,
  PendingConnectionDoesNotExist = 3,
  DublicateUser = 4,
  TableNotFound = 5,
  TableIsFull = 6,
  TableRequirementsNotSatisfied = 7,
  TableTerminated = 8,
  Inactivity = 9,
  InternalError = 10,
  InvalidCredentials = 11,
  Banned = 12,
  ClientReject = 13,
};

// Every member with its name.
inline constexpr std::array<EnumMember<DisconnectReason>, 14> DisconnectReasonMembers{{
    {DisconnectReason::Silent, "Silent"},
    {DisconnectReason::Unknown, "Unknown"},
    {DisconnectReason::ManualDisconnect, "ManualDisconnect"},
    {DisconnectReason::PendingConnectionDoesNotExist, "PendingConnectionDoesNotExist"},
    {DisconnectReason::DublicateUser, "DublicateUser"},
    {DisconnectReason::TableNotFound, "TableNotFound"},
    {DisconnectReason::TableIsFull, "TableIsFull"},
    {DisconnectReason::TableRequirementsNotSatisfied, "TableRequirementsNotSatisfied"},
    {DisconnectReason::TableTerminated, "TableTerminated"},
    {DisconnectReason::Inactivity, "Inactivity"},
    {DisconnectReason::InternalError, "InternalError"},
    {DisconnectReason::InvalidCredentials, "InvalidCredentials"},
    {DisconnectReason::Banned, "Banned"},
    {DisconnectReason::ClientReject, "ClientReject"},
}};

// The member's name, or an empty view for a value that names no member.
std::string_view GetName(DisconnectReason value) noexcept;
// The member's name, or the value's number in decimal when it names no member.
std::string ToString(DisconnectReason value);
// No member carries a display name: the same text as ToString.
std::string GetDisplayName(DisconnectReason value);
