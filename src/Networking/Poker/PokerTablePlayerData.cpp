/*
 * Keeps a player's hand in two copies, server fields that are never sent and synchronized fields
 * for the owner. A deal fills the server copy, a reveal copies it into the synchronized one, and
 * clearing resets both. On the client, a change of visibility is passed on to the seat widget
 * bound to the player.
 */
#include "Networking/Poker/PokerTablePlayerData.h"

#include "Core/PokerHandValueEvaluator.h"
#include "Networking/Poker/PokerSeatView.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/TableNetworkCalls.h"
#include "net/CallGuards.h"

PokerTablePlayerData::PokerTablePlayerData() {
  syncMode = net::SyncMode::Owner;
  // The order of the arguments follows bits 0-9 as the header lists them.
  SyncFields(availableMoves, minRaise, maxRaise, card1, card2, card3, handValue, cardsAreVisible, participatesInSwara, playedSwaraIndex);
}

void PokerTablePlayerData::Awake() {
  if (!player) player = GetComponent<PokerTablePlayer>();
}

void PokerTablePlayerData::SetCardsServer(CardsEnum first, CardsEnum second, CardsEnum third) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTablePlayerDataServer::SetCardsServer)) return;
  serverCard1 = first;
  serverCard2 = second;
  serverCard3 = third;
  // Worked out with the deal, so that a reveal has nothing to compute and just copies it.
  handValueServer = PokerHandValueEvaluator::EvaluateHandValue(first, second, third);
}

void PokerTablePlayerData::ShowCardsServer() {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTablePlayerDataServer::ShowCardsServer)) return;
  // The cards and value carry lower bits than the visibility, so a client applies them first.
  card1 = serverCard1;
  card2 = serverCard2;
  card3 = serverCard3;
  handValue = static_cast<std::uint16_t>(handValueServer);
  cardsAreVisible = true;
}

void PokerTablePlayerData::ClearCardsServer() {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTablePlayerDataServer::ClearCardsServer)) return;
  card1 = CardsEnum::None;
  serverCard1 = CardsEnum::None;
  card2 = CardsEnum::None;
  serverCard2 = CardsEnum::None;
  card3 = CardsEnum::None;
  serverCard3 = CardsEnum::None;
  cardsAreVisible = false;
  // This flag sits on the sibling component, so it has to be reset from here together with the
  // hand.
  if (player) player->viewedCards = false;
  handValueServer = 0;
  handValue = 0;
}

CardsEnum PokerTablePlayerData::GetCardServer(int index) const {
  switch (index) {
    case 0: return serverCard1;
    case 1: return serverCard2;
    case 2: return serverCard3;
    default: return CardsEnum::None;
  }
}

CardsEnum PokerTablePlayerData::GetCard(int index) const {
  switch (index) {
    case 0: return card1;
    case 1: return card2;
    case 2: return card3;
    default: return CardsEnum::None;
  }
}

void PokerTablePlayerData::CardsAreVisibleHook(bool, bool) {
  PokerSeatView* seat = player ? player->BoundSeat() : nullptr;
  // Without a live seat that still shows this player there is nothing to draw.
  if (seat == nullptr) return;
  if (cardsAreVisible) {
    seat->ShowCardsValues();
  } else {
    seat->HideCardsValues();
  }
}
