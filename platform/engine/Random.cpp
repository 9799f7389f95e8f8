/*
 * Draws unbiased integers from a replaceable shared source and maps them to integer or float
 * ranges. Both sources feed random words to UniformBelow: one takes them from libsodium in blocks,
 * the other computes them from a seed, so equal seeds give equal sequences. Random reaches the
 * active source through Shared, which starts out as the secure one.
 */
#include "engine/Random.h"

#include <sodium.h>

#include <cstdlib>

namespace engine {

namespace {

// Multiply-and-reject over 32-bit words: uniform in [0, bound) without modulo bias.
template <class NextWord>
std::uint32_t UniformBelow(std::uint32_t bound, NextWord next) {
  // The high half of word * bound is the result, and the low half tells whether the word belongs
  // to the uneven remainder that must be redrawn.
  std::uint64_t product = static_cast<std::uint64_t>(next()) * bound;
  auto low = static_cast<std::uint32_t>(product);
  // The threshold is below bound, so a low half of at least bound is accepted without the costly
  // division.
  if (low < bound) {
    // Unsigned negation makes this 2^32 mod bound: for bound 6 it is 4, so low halves 0 to 3 are
    // redrawn.
    const std::uint32_t threshold = static_cast<std::uint32_t>(-bound) % bound;
    while (low < threshold) {
      product = static_cast<std::uint64_t>(next()) * bound;
      low = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<std::uint32_t>(product >> 32);
}

// Advances x through the reference, so successive calls yield different words.
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// k must lie in 1 to 63, since shifting a 64-bit value by 64 is undefined.
std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::unique_ptr<RandomSource>& Shared() {
  static std::unique_ptr<RandomSource> source = std::make_unique<SecureRandomSource>();
  return source;
}

}  // namespace

SeededRandomSource::SeededRandomSource(std::uint64_t seed) {
  // Spreads the seed over the state, so that even seed 0 avoids the all-zero state from which this
  // generator would never leave.
  for (auto& word : state_) word = SplitMix(seed);
}

std::uint64_t SeededRandomSource::Next() {
  const std::uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
  // Saved before state_[1] changes below; the order of these updates defines the sequence.
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = RotateLeft(state_[3], 45);
  return result;
}

std::uint32_t SeededRandomSource::Below(std::uint32_t bound) {
  return UniformBelow(bound, [this] { return static_cast<std::uint32_t>(Next() >> 32); });
}

SecureRandomSource::SecureRandomSource() {
  if (sodium_init() < 0) std::abort();  // no safe source of randomness: refuse to deal
}

// Unlike a plain memset, sodium_memzero is not optimized away for memory about to be released.
SecureRandomSource::~SecureRandomSource() { sodium_memzero(block_, sizeof block_); }

std::uint32_t SecureRandomSource::NextWord() {
  // used_ starts at kBlockWords, so the first draw fills the block.
  if (used_ == kBlockWords) {
    randombytes_buf(block_, sizeof block_);
    used_ = 0;
  }
  std::uint32_t word = block_[used_];
  block_[used_++] = 0;  // a drawn word is not kept
  return word;
}

std::uint32_t SecureRandomSource::Below(std::uint32_t bound) {
  return UniformBelow(bound, [this] { return NextWord(); });
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first because the difference can overflow int: the full int range spans 4294967295,
  // which still fits 32 unsigned bits.
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + Shared()->Below(span));
}

float Random::Range(float minInclusive, float maxInclusive) {
  constexpr std::uint32_t kSteps = 1u << 24;
  // Drawing from 0 to 2^24 inclusive lets unit reach both 0 and 1, and a float holds each of those
  // integers exactly.
  const float unit = static_cast<float>(Shared()->Below(kSteps + 1)) / static_cast<float>(kSteps);
  return minInclusive + (maxInclusive - minInclusive) * unit;
}

void Random::Seed(std::uint64_t seed) { Shared() = std::make_unique<SeededRandomSource>(seed); }

void Random::UseSecureSource() { Shared() = std::make_unique<SecureRandomSource>(); }

std::unique_ptr<RandomSource> Random::SetSource(std::unique_ptr<RandomSource> source) {
  std::unique_ptr<RandomSource> previous = std::move(Shared());
  // A null source selects a new secure one, so Shared is not left empty for the next draw.
  Shared() = source ? std::move(source) : std::make_unique<SecureRandomSource>();
  return previous;
}

}  // namespace engine
