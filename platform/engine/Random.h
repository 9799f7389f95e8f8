#pragma once

#include <cstdint>
#include <memory>

namespace engine {

// A source of uniformly distributed integers.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniformly distributed integer in [0, bound); bound is at least 1.
  virtual std::uint32_t Below(std::uint32_t bound) = 0;
};

// The operating system's CSPRNG (through libsodium): unpredictable, never repeats after a
// restart. Random words are fetched in blocks, so a draw costs no system call.
class SecureRandomSource final : public RandomSource {
 public:
  SecureRandomSource();
  ~SecureRandomSource() override;
  std::uint32_t Below(std::uint32_t bound) override;

 private:
  std::uint32_t NextWord();

  static constexpr std::size_t kBlockWords = 1024;
  std::uint32_t block_[kBlockWords];
  std::size_t used_ = kBlockWords;
};

// A deterministic generator for tests and tools (xoshiro256**), unbiased by rejection.
class SeededRandomSource final : public RandomSource {
 public:
  explicit SeededRandomSource(std::uint64_t seed);
  std::uint32_t Below(std::uint32_t bound) override;
  std::uint64_t Next();

 private:
  std::uint64_t state_[4];
};

// The engine's shared random-number source. It is the secure source unless a test or tool
// replaces it.
class Random {
 public:
  // An integer with minInclusive <= n < maxExclusive; minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // A float with minInclusive <= f <= maxInclusive.
  static float Range(float minInclusive, float maxInclusive);

  static void Seed(std::uint64_t seed);
  static void UseSecureSource();
  // Replaces the source and returns the previous one.
  static std::unique_ptr<RandomSource> SetSource(std::unique_ptr<RandomSource> source);
};

// Installs a source for its lifetime and restores the previous one after.
class ScopedRandomSource {
 public:
  explicit ScopedRandomSource(std::unique_ptr<RandomSource> source) : previous_(Random::SetSource(std::move(source))) {}
  ~ScopedRandomSource() { Random::SetSource(std::move(previous_)); }
  ScopedRandomSource(const ScopedRandomSource&) = delete;
  ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

 private:
  std::unique_ptr<RandomSource> previous_;
};

}  // namespace engine
