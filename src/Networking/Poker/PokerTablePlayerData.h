#pragma once

#include <cstdint>

#include "Core/CardsEnum.h"
#include "Core/PokerMoves.h"
#include "Networking/NetworkSerializers.h"
#include "engine/Ref.h"
#include "net/NetworkedComponent.h"
#include "net/SyncField.h"

class PokerTablePlayer;

// The private half of a player object: the moves he may make now and his raise range, his
// cards with their hand value, and his part in the swara. Its template synchronizes it to the
// owning connection only, so no other client ever learns any of it.
//
// The table server deals the cards into fields that are never sent and copies them into the
// synchronized ones only when the player views his cards. Every hand is shown to everybody at
// the end of a game through the player's GameFinishedRpc instead.
class PokerTablePlayerData : public net::NetworkedComponent {
 public:
  PokerTablePlayerData();

  // The sibling player component, set by the template.
  engine::Ref<PokerTablePlayer> player;

  // Synchronized fields, bits 0-9: moves.
  net::SyncField<PokerMoves> availableMoves{PokerMoves::None};
  net::SyncField<int> minRaise;
  net::SyncField<int> maxRaise;

  // Others (bits 8 and 9).
  net::SyncField<bool> participatesInSwara;
  // The table's swaraIndex of the last game he was dealt into; 0 when he sat it out, gave up
  // the swara or lost his seat.
  net::SyncField<std::uint16_t> playedSwaraIndex;

  // Server: stores the dealt cards and their value; nothing synchronized changes.
  void SetCardsServer(CardsEnum card1, CardsEnum card2, CardsEnum card3);
  // Server: reveals the dealt cards and their value to the owner.
  void ShowCardsServer();
  // Server: every card, value and the visibility back to their defaults, and the player's
  // viewedCards cleared.
  void ClearCardsServer();

  // The dealt cards (index 0-2, None otherwise) and their value.
  CardsEnum GetCardServer(int index) const;
  int HandValueServer() const { return handValueServer; }
  // The revealed cards (index 0-2, None otherwise) and value.
  CardsEnum GetCard(int index) const;
  std::uint16_t HandValue() const { return handValue; }
  bool CardsAreVisible() const { return cardsAreVisible; }

 protected:
  void Awake() override;

 private:
  void CardsAreVisibleHook(bool oldValue, bool newValue);

  CardsEnum serverCard1 = CardsEnum::None;
  CardsEnum serverCard2 = CardsEnum::None;
  CardsEnum serverCard3 = CardsEnum::None;
  int handValueServer = 0;

  // Cards (bits 3-7).
  net::SyncField<CardsEnum> card1{CardsEnum::None};
  net::SyncField<CardsEnum> card2{CardsEnum::None};
  net::SyncField<CardsEnum> card3{CardsEnum::None};
  net::SyncField<std::uint16_t> handValue;
  net::SyncField<bool> cardsAreVisible{false, &PokerTablePlayerData::CardsAreVisibleHook};
};
