// seka-server with a stacked deck, for the crash tests: the server's first random draws deal
// the cards of --deal C,C,... (card names, in dealing order, from a fresh 36-card deck) and then
// answer --draws a,b,... (the first player); every later draw comes from the secure source as in
// seka-server.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/CardsEnum.h"
#include "PokerHostedGames.h"
#include "PokerTestSupport.h"
#include "TestServerMain.h"
#include "engine/Random.h"

namespace {

class StackedRandomSource final : public engine::RandomSource {
 public:
  explicit StackedRandomSource(std::deque<std::uint32_t> draws) : draws_(std::move(draws)) {}
  std::uint32_t Below(std::uint32_t bound) override {
    if (draws_.empty()) return secure_.Below(bound);
    const std::uint32_t draw = draws_.front();
    draws_.pop_front();
    return draw % bound;
  }

 private:
  std::deque<std::uint32_t> draws_;
  engine::SecureRandomSource secure_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<CardsEnum> deal;
  std::deque<std::uint32_t> then;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--deal" || arg == "--draws") && i + 1 < argc) {
      std::stringstream list(argv[++i]);
      for (std::string item; std::getline(list, item, ',');) {
        if (arg == "--draws") {
          then.push_back(static_cast<std::uint32_t>(std::stoul(item)));
          continue;
        }
        const auto card = std::find_if(CardsEnumMembers.begin(), CardsEnumMembers.end(), [&](const auto& member) { return member.name == item; });
        if (card == CardsEnumMembers.end()) {
          std::fprintf(stderr, "no card %s\n", item.c_str());
          return 2;
        }
        deal.push_back(card->value);
      }
    } else {
      rest.push_back(argv[i]);
    }
  }
  std::deque<std::uint32_t> draws = pokertest::DrawsFor(DeckSizeEnum::Medium36, deal);
  draws.insert(draws.end(), then.begin(), then.end());
  engine::ScopedRandomSource stacked(std::make_unique<StackedRandomSource>(std::move(draws)));
  return e2etest::RunTestServer(rest, [](const ServerOptions& options) { return PokerHostedGames::Make(options.gameTimings); });
}
