// Benchmarks of the card game model: the hand value and one deal.
//   EvaluateHandValue per hand   target < 25 ns
//   all 22,100 hands of 52 cards target < 1 ms
//   one deal of 3 cards to 9 players, fresh deck, secure source (the production path)
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "Core/CardsDeck.h"
#include "Core/PokerHandValueEvaluator.h"
#include "engine/Random.h"

namespace {

std::vector<std::array<CardsEnum, 3>> AllHands() {
  std::vector<std::array<CardsEnum, 3>> hands;
  hands.reserve(22100);
  for (int i = 1; i <= 52; ++i) {
    for (int j = i + 1; j <= 52; ++j) {
      for (int k = j + 1; k <= 52; ++k) {
        hands.push_back({static_cast<CardsEnum>(i), static_cast<CardsEnum>(j), static_cast<CardsEnum>(k)});
      }
    }
  }
  return hands;
}

// The hands in a shuffled order, so that branch prediction does not learn the sequence.
std::vector<std::array<CardsEnum, 3>> ShuffledHands() {
  auto hands = AllHands();
  engine::SeededRandomSource random(12345);
  for (std::size_t i = hands.size() - 1; i > 0; --i) {
    std::swap(hands[i], hands[random.Below(static_cast<std::uint32_t>(i + 1))]);
  }
  return hands;
}

void BM_EvaluateHandValue(benchmark::State& state) {
  const auto hands = ShuffledHands();
  std::size_t next = 0;
  for (auto _ : state) {
    const auto& h = hands[next];
    benchmark::DoNotOptimize(PokerHandValueEvaluator::EvaluateHandValue(h[0], h[1], h[2]));
    if (++next == hands.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateHandValue);

void BM_EvaluateAllHandsOfTheFullDeck(benchmark::State& state) {
  const auto hands = AllHands();
  for (auto _ : state) {
    int sum = 0;
    for (const auto& h : hands) sum += PokerHandValueEvaluator::EvaluateHandValue(h[0], h[1], h[2]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(hands.size()));
}
BENCHMARK(BM_EvaluateAllHandsOfTheFullDeck)->Unit(benchmark::kMicrosecond);

template <DeckSizeEnum Size>
void DealNinePlayers(benchmark::State& state) {
  for (auto _ : state) {
    CardsDeck deck(Size);
    std::array<CardsEnum, 27> dealt{};
    for (CardsEnum& card : dealt) card = deck.PullCard();
    benchmark::DoNotOptimize(dealt);
  }
  state.SetItemsProcessed(state.iterations() * 27);
}

void BM_DealNinePlayers_Secure(benchmark::State& state) {
  engine::Random::UseSecureSource();
  DealNinePlayers<DeckSizeEnum::Medium36>(state);
}
BENCHMARK(BM_DealNinePlayers_Secure)->Unit(benchmark::kMicrosecond);

void BM_DealNinePlayers_Seeded(benchmark::State& state) {
  engine::ScopedRandomSource random(std::make_unique<engine::SeededRandomSource>(1));
  DealNinePlayers<DeckSizeEnum::Medium36>(state);
}
BENCHMARK(BM_DealNinePlayers_Seeded)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
