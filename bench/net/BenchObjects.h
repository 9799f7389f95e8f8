#pragma once

#include "net/NetworkedComponent.h"
#include "net/NetworkObject.h"
#include "net/RemoteCallTable.h"
#include "net/SyncField.h"

namespace netbench {

inline constexpr net::AssetId kEchoAsset = 21;

// A networked object whose command sets its one field: the command's effect comes back as a delta.
class EchoPlayer final : public net::NetworkedComponent {
 public:
  static constexpr net::Command<int> kSetCmd{"System.Void EchoPlayer::SetCmd(System.Int32)"};

  EchoPlayer() {
    syncInterval = 0;
    SyncFields(value);
  }
  net::SyncField<int> value;

  bool SetCmd(int newValue) { return SendCommand(kSetCmd, newValue); }
  const net::RemoteCallTable& remoteCalls() const override {
    static const net::RemoteCallTable table{net::RemoteCallTable::Bind<&EchoPlayer::OnSetCmd>(kSetCmd)};
    return table;
  }

 private:
  void OnSetCmd(int newValue) { value = newValue; }
};

inline void BuildEcho(engine::GameObject& root) {
  root.AddComponent<net::NetworkObject>(kEchoAsset);
  root.AddComponent<EchoPlayer>();
}

}  // namespace netbench
