#pragma once

#include <memory>
#include <utility>

#include "net/Transport.h"

// A client transport that notes whether a poll brought anything, so that the driver acts only
// for the clients that received something (and now and then for all).
class ActivityTransport : public net::ClientTransport {
 public:
  explicit ActivityTransport(std::unique_ptr<net::ClientTransport> inner) : inner_(std::move(inner)) {}

  void Connect(const std::string& address, std::uint16_t port) override { inner_->Connect(address, port); }
  void Disconnect() override { inner_->Disconnect(); }
  bool connected() const override { return inner_->connected(); }
  void Send(std::span<const std::uint8_t> message) override { inner_->Send(message); }
  void Poll(std::vector<net::TransportEvent>& events) override {
    const std::size_t before = events.size();
    inner_->Poll(events);
    arrived_ = arrived_ || events.size() > before;
  }
  void Flush() override { inner_->Flush(); }

  // Whether any poll since the last call brought an event.
  bool TakeArrived() { return std::exchange(arrived_, false); }

 private:
  std::unique_ptr<net::ClientTransport> inner_;
  bool arrived_ = false;
};
