// The hold of a table server on its id: who may claim it, and what a claim, a renewal and a
// release write, against a real backend.
#include "LeaseKeeper.h"

#include <gtest/gtest.h>

#include <memory>

#include "backend/Backend.h"
#include "backend/FieldWriter.h"
#include "backend/Result.h"
#include "platform/backend/BackendTestSupport.h"

namespace {

using namespace std::chrono;
using Verdict = LeaseKeeper::Verdict;

// Feeds Judge one fixed moment, one asking process (900@host-a) and a pid lookup that is a plain
// lambda, so the verdicts depend on neither the real clock nor real processes. The holder texts
// read pid@host, and the lookup can tell something only about a holder on the asker's own host.
TEST(LeaseKeeperJudgeTest, OnlyALiveHolderElsewhereKeepsAnotherProcessOut) {
  const system_clock::time_point now = sys_days(year(2026) / 3 / 1);
  // Builds a stored record whose lease has `left` still to go. With seconds(0) the expiry equals
  // now, and the last row expects that to count as run out already.
  const auto record = [&](const std::string& holder, seconds left) {
    GameServerData server;
    server.LeaseHolder = holder;
    server.StartedAt = now - minutes(5);
    server.LeaseExpiresAt = now + left;
    return std::optional<GameServerData>(server);
  };
  const auto runs = [](int pid) { return pid == 700; };  // on this host only pid 700 runs
  struct Case {
    const char* what;
    std::optional<GameServerData> current;
    Verdict verdict;
  };
  // The 20-second rows differ only in the holder: 700@host-b is refused although it cannot be
  // looked up from here, while 701@host-a loses its id before the lease ends because that pid is
  // gone. A text without pid and host proves nothing about a process, so its lease is respected.
  const std::vector<Case> cases{
      {"never registered", std::nullopt, Verdict::Claim},
      {"released at a clean stop", record("", seconds(20)), Verdict::Claim},
      {"live holder on another host", record("700@host-b", seconds(20)), Verdict::Refuse},
      {"live holder on this host that runs", record("700@host-a", seconds(20)), Verdict::Refuse},
      {"holder on this host that is gone", record("701@host-a", seconds(20)), Verdict::TakeOverDeadProcess},
      {"this very pid: the process before a restart", record("900@host-a", seconds(20)), Verdict::TakeOverDeadProcess},
      {"a holder text of another form", record("someone", seconds(20)), Verdict::Refuse},
      {"lease ran out elsewhere", record("700@host-b", seconds(0)), Verdict::TakeOverExpired},
  };
  for (const Case& c : cases) {
    const auto judgement = LeaseKeeper::Judge("srv-1", c.current, "900@host-a", now, runs);
    EXPECT_EQ(judgement.verdict, c.verdict) << c.what;
    // A plain claim has nothing to explain; the other verdicts must name the holder concerned. The
    // row without a record expects Claim, so c.current is not dereferenced empty below.
    if (c.verdict == Verdict::Claim) {
      EXPECT_TRUE(judgement.message.empty()) << c.what;
    } else {
      EXPECT_NE(judgement.message.find(c.current->LeaseHolder), std::string::npos) << c.what << ": " << judgement.message;
    }
  }
  // Pins the whole text an operator would read. The times follow from `record`: midnight of 1
  // March less 5 minutes gives 23:55:00 on 28 February, and midnight plus 20 seconds gives the end
  // of the lease.
  const auto refusal = LeaseKeeper::Judge("srv-1", record("700@host-b", seconds(20)), "900@host-a", now, runs).message;
  EXPECT_EQ(refusal,
            "Server id srv-1 is held by 700@host-b (started 2026-02-28 23:55:00 UTC, lease until 2026-03-01 00:00:20 UTC): another "
            "seka-server runs with this --server-id. This one can start once that one stops or its lease runs out.");
}

// Two keepers compete for the same id over one backend, as processes on two hosts would. `service`
// is declared before them because members are initialised in order and both take it.
class LeaseKeeperTest : public backendtest::BackendTest {
 protected:
  std::shared_ptr<backend::Backend> service = OpenService();
  LeaseKeeper first{service, "srv-1", seconds(30), "100@host-a"};
  LeaseKeeper second{service, "srv-1", seconds(30), "200@host-b"};

  // Dereferences the record unchecked, so it may be called only after a claim has written one.
  GameServerData Stored() { return *Await(service->documents().DocAt("servers/srv-1").Get()).Result().ToRecord<GameServerData>(); }
  // The document is a snapshot that is handed to Claim later, which lets a test hold one that has
  // gone stale.
  backend::Document Current(LeaseKeeper& keeper) { return Await(keeper.Read()).Result(); }
};

TEST_F(LeaseKeeperTest, OneOfTwoRacingClaimsWinsAndTheLoserCanNeitherRenewNorMoveTheFence) {
  // Both read the id unclaimed, then both claim: one create wins.
  const backend::Document unclaimedA = Current(first);
  const backend::Document unclaimedB = Current(second);
  // Cut to whole microseconds so that the expiry read back can be compared for equality with now +
  // 30 seconds.
  const system_clock::time_point now = time_point_cast<microseconds>(system_clock::now());
  ExpectOk(first.Claim(unclaimedA, now));
  ExpectError(second.Claim(unclaimedB, now), backend::ErrorCode::FailedPrecondition);
  GameServerData stored = Stored();
  EXPECT_EQ(stored.LeaseHolder, "100@host-a");
  // Fences count downwards: the first claim of an id gets -1, the next one -2.
  EXPECT_EQ(stored.LeaseFence, -1);
  EXPECT_EQ(first.fence(), -1);
  EXPECT_EQ(stored.Status, GameServerStatus::Initiating);
  EXPECT_EQ(stored.LeaseExpiresAt, now + seconds(30));

  // The same with the record in place: the fence read by both lets only the first through.
  ExpectOk(first.Release(now, GameServerStatus::Terminated));
  // Both reads must come before either claim; a read after the winning claim would already show
  // the new fence.
  const backend::Document releasedA = Current(first);
  const backend::Document releasedB = Current(second);
  ExpectOk(second.Claim(releasedB, now));
  ExpectError(first.Claim(releasedA, now), backend::ErrorCode::FailedPrecondition);
  stored = Stored();
  EXPECT_EQ(stored.LeaseHolder, "200@host-b");
  EXPECT_EQ(stored.LeaseFence, -2);
  EXPECT_EQ(second.fence(), -2);

  // The first process, still holding fence -1, is refused by every later write.
  first.RenewIfDue(steady_clock::now() + hours(1), now + seconds(10));
  // RenewIfDue reports nothing itself, so the refusal shows in lost() only after pumping. The hour
  // added to the steady time makes the renewal surely due.
  ASSERT_TRUE(PumpUntil([&] { return first.lost(); }));
  ExpectError(first.Release(now, GameServerStatus::Terminated), backend::ErrorCode::FailedPrecondition);
  EXPECT_EQ(Stored().LeaseHolder, "200@host-b");
}

// RenewIfDue takes two times: the steady one decides whether a renewal is due, the system one goes
// into the new expiry. With a 30-second lease a third is 10 seconds, so the test asks at once and
// again at 11.
TEST_F(LeaseKeeperTest, TheHolderRenewsEveryThirdOfTheLeaseAndReleasesItAtTheStop) {
  const system_clock::time_point now = time_point_cast<microseconds>(system_clock::now());
  ExpectOk(first.Claim(Current(first), now));
  // Not due yet: nothing is written.
  first.RenewIfDue(steady_clock::now(), now + seconds(5));
  // Gives a write sent by mistake the time to land, so the unchanged expiry below means something.
  Settle();
  EXPECT_EQ(Stored().LeaseExpiresAt, now + seconds(30));
  // Due: the expiry moves a lease ahead of the renewal.
  first.RenewIfDue(steady_clock::now() + seconds(11), now + seconds(11));
  // Renewed at 11 seconds for another 30, hence 41.
  ASSERT_TRUE(PumpUntil([&] { return Stored().LeaseExpiresAt == now + seconds(41); }));
  EXPECT_FALSE(first.lost());

  ExpectOk(first.Release(now + seconds(12), GameServerStatus::Terminated));
  const GameServerData stored = Stored();
  EXPECT_EQ(stored.LeaseHolder, "");
  EXPECT_EQ(stored.Status, GameServerStatus::Terminated);
  // Judges the record just as Release left it, from the other host: the emptied holder lets the
  // next server claim the id without a takeover.
  EXPECT_EQ(LeaseKeeper::Judge("srv-1", stored, "200@host-b", now + seconds(12), [](int) { return true; }).verdict, Verdict::Claim);
}

}  // namespace
