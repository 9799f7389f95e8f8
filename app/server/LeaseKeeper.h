#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FirebaseClient/FirebaseObjects.h"
#include "backend/Document.h"
#include "backend/DocumentRef.h"
#include "tasks/Task.h"

namespace backend {
class Backend;
}

// This process's hold on its server id: the lease in servers/{id} (fields in GameServerData).
// A start claims it in one commit that fails when another process claimed it in between (the
// record is created only if missing; otherwise LeaseFence drops by one, on condition that it
// still has the value just read). The holder renews it every third of its length and releases
// it at a clean stop; every money commit of the holder checks the fence, so a process whose id
// was taken over can no longer move chips.
class LeaseKeeper {
 public:
  enum class Verdict {
    Claim,                // nobody holds the id (never claimed, released, or this process)
    TakeOverExpired,      // the holder stopped renewing: a warning, then the claim
    TakeOverDeadProcess,  // the holder ran on this host and is gone: at once, with a warning
    Refuse,               // a live holder: this process must not start
  };
  struct Judgement {
    Verdict verdict = Verdict::Claim;
    std::string message;  // what to log (the warning or the refusal), naming the holder
  };
  // Whether a process with this id runs on this host.
  using ProcessProbe = std::function<bool(int pid)>;

  // "pid@host" of this process.
  static std::string ThisProcess();
  static bool ProcessRuns(int pid);
  // What a process `me` ("pid@host") may do with the id, given its stored record.
  static Judgement Judge(const std::string& serverId, const std::optional<GameServerData>& current, const std::string& me,
                         std::chrono::system_clock::time_point now, const ProcessProbe& processRuns);

  LeaseKeeper(std::shared_ptr<backend::Backend> backend, std::string serverId, std::chrono::milliseconds length,
              std::string holder = ThisProcess());

  const std::string& holder() const { return holder_; }
  // servers/{id} as stored now.
  tasks::Task<backend::Document> Read() const;
  // Claims the id over `current` (what Read gave). Fails with "Failed precondition" when
  // another claim came in between; read and judge again then.
  tasks::Task<void> Claim(const backend::Document& current, std::chrono::system_clock::time_point now);
  // The fence this process holds (after a successful claim).
  std::int64_t fence() const { return state_->fence; }
  // Renews the lease when a third of it has passed since the last write of it (a second after a
  // renewal that could not reach the backend) and no renewal is in flight. A renewal refused by the fence means the id was claimed by another process:
  // lost() is true from then on.
  void RenewIfDue(std::chrono::steady_clock::time_point steadyNow, std::chrono::system_clock::time_point now);
  bool lost() const { return state_->lost; }
  // Gives the id up at a stop: the status (Terminated, or Failed for a start that failed), no
  // holder, the lease ended now.
  tasks::Task<void> Release(std::chrono::system_clock::time_point now, GameServerStatus status);

 private:
  struct State {
    std::int64_t fence = 0;
    bool lost = false;
    bool renewing = false;
    std::chrono::steady_clock::time_point nextRenewal{};
  };

  backend::DocumentRef Record() const;

  std::shared_ptr<backend::Backend> backend_;
  std::string serverId_;
  std::chrono::milliseconds length_;
  std::string holder_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
