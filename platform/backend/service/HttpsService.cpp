/*
 * Wires the service together and runs it from start to stop. Start prepares the certificate, the
 * engine, two workers, the router and the shared context, opens the storage on its worker, binds
 * the port and starts the io thread last. Stop ends the sessions on the io thread, waits for their
 * count to fall, then joins that thread before it stops the workers that its handlers post to.
 * `running_` is set only after a full start, so a failed one leaves Stop nothing to do.
 */
#include "backend/service/HttpsService.h"

#include <fcntl.h>
#include <sodium.h>

#include <filesystem>
#include <future>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include "backend/Worker.h"
#include "backend/service/HttpSession.h"
#include "backend/service/ServiceContext.h"
#include "engine/Log.h"
#include "net/tls/TlsCertificate.h"

namespace backend::service {

namespace asio = boost::asio;

namespace {

// A program the host process starts must not inherit the service's sockets: a copy held there
// keeps a connection open after the service closes it, so its caller never sees the close and
// its next request waits unread.
void KeepFromChildren(int descriptor) { ::fcntl(descriptor, F_SETFD, FD_CLOEXEC); }

}  // namespace

// Members are destroyed in reverse order, so `io` goes last, together with sessions its unfinished
// handlers still hold. The context is gone by then; those sessions count down through their own
// shared pointer to the counter.
struct HttpsService::Running {
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  asio::ip::tcp::acceptor acceptor{io};
  std::unique_ptr<Worker> storageThread;
  std::unique_ptr<Worker> hasherThread;
  std::unique_ptr<ServiceEngine> engine;
  std::unique_ptr<ServiceRouter> router;
  std::unique_ptr<ServiceContext> context;
  std::thread ioThread;
  bool stopped = false;

  void Accept() {
    acceptor.async_accept([this](boost::system::error_code error, asio::ip::tcp::socket socket) {
      // Closing the acceptor at a stop ends the loop here. After another error no session is made
      // and the next accept is started.
      if (error == asio::error::operation_aborted || context->stopping) return;
      if (!error) {
        // With a bound of 100, a connection that arrives while 100 sessions exist is closed. HTTP
        // and listener sessions share the counter.
        if (*context->connectionCount >= context->settings.limits.maxConnections) {
          socket.close();  // over the bound: refused before any TLS work
        } else {
          KeepFromChildren(socket.native_handle());
          boost::system::error_code ignored;
          socket.set_option(asio::ip::tcp::no_delay(true), ignored);
          auto session = std::make_shared<HttpSession>(*context, std::move(socket));
          context->connections.push_back(session);
          session->Start();
        }
      }
      Sweep();
      Accept();
    });
  }
  // Forgets ended connections now and then, so the list stays as long as the open ones.
  void Sweep() {
    // With 10 sessions counted, the list is swept once it has 84 entries (2 * 10 + 64), so one
    // pass is paid for by many accepts.
    if (context->connections.size() < 2 * *context->connectionCount + 64) return;
    context->connections.remove_if([](const std::weak_ptr<ServiceConnection>& weak) { return weak.expired(); });
  }
};

HttpsService::HttpsService(ServiceSettings settings, std::unique_ptr<Storage> storage)
    : settings_(std::move(settings)), storage_(std::move(storage)) {}

HttpsService::~HttpsService() { Stop(); }

int HttpsService::port() const { return port_; }
const std::string& HttpsService::fingerprint() const { return fingerprint_; }

namespace {

std::optional<net::TlsCertificate> LoadCertificate(const ServiceSettings& settings, std::string& error) {
  const bool haveFiles = !settings.certificateFile.empty() && !settings.privateKeyFile.empty();
  // One existing file is enough to choose loading, so a lone certificate or key is not overwritten
  // by a generated pair. Without both paths a new certificate is made at each start, and the
  // fingerprint changes with it.
  if (haveFiles && (std::filesystem::exists(settings.certificateFile) || std::filesystem::exists(settings.privateKeyFile))) {
    return net::TlsCertificate::LoadPemFiles(settings.certificateFile, settings.privateKeyFile, error);
  }
  auto made = net::TlsCertificate::GenerateSelfSigned({"seka-backend", std::chrono::hours(24 * 365), std::chrono::system_clock::now()}, error);
  if (made && haveFiles && !made->WritePemFiles(settings.certificateFile, settings.privateKeyFile, error)) return std::nullopt;
  return made;
}

}  // namespace

Result<void> HttpsService::Start() {
  if (sodium_init() < 0) return MakeError(ErrorCode::Internal, "the cryptography library failed to start");
  auto running = std::make_unique<Running>();
  std::string error;
  const auto certificate = LoadCertificate(settings_, error);
  if (!certificate) return MakeError(ErrorCode::InvalidArgument, "the service certificate: " + error);
  SSL_CTX_set_min_proto_version(running->tls.native_handle(), TLS1_3_VERSION);
  SSL_CTX_set_options(running->tls.native_handle(), SSL_OP_NO_TICKET);
  if (!certificate->Install(*running->tls.native_handle(), error)) return MakeError(ErrorCode::InvalidArgument, "the service certificate: " + error);
  fingerprint_ = certificate->fingerprint();

  // The lambdas below keep this reference. Moving `running` into `running_` at the end moves the
  // pointer and not the object, so the reference stays valid.
  Running& r = *running;
  r.engine = std::make_unique<ServiceEngine>(*storage_, settings_, [](std::function<void()> deliver) { deliver(); });
  r.storageThread = std::make_unique<Worker>(
      settings_.pollInterval, [&r] { r.engine->hub().Poll(); }, [&r] { return !r.engine->hub().empty(); });
  // This worker is given no periodic work; it is there for the jobs the router posts through
  // `toHasher`.
  r.hasherThread = std::make_unique<Worker>(settings_.pollInterval, [] {}, [] { return false; });
  const auto toStorage = [&r](std::function<void()> job) { r.storageThread->Post(std::move(job)); };
  const auto toHasher = [&r](std::function<void()> job) { r.hasherThread->Post(std::move(job)); };
  r.router = std::make_unique<ServiceRouter>(*r.engine, settings_, toHasher, toStorage);
  r.context.reset(new ServiceContext{r.io, r.tls, settings_, *r.engine, *r.router, toStorage, false, {}, std::make_shared<std::atomic<std::size_t>>(0)});

  std::promise<Result<void>> opened;
  // The storage is opened on the thread that later works with it. Waiting for the result keeps the
  // captured locals alive and lets a failure end the start before a port is opened.
  r.storageThread->Post([&] { opened.set_value(r.engine->Open()); });
  if (auto result = opened.get_future().get(); !result) return result;

  boost::system::error_code bindError;
  const auto address = asio::ip::make_address(settings_.listenAddress, bindError);
  if (bindError) return MakeError(ErrorCode::InvalidArgument, "the listen address " + settings_.listenAddress + " is not a numeric address");
  const asio::ip::tcp::endpoint endpoint(address, static_cast<std::uint16_t>(settings_.port));
  r.acceptor.open(endpoint.protocol(), bindError);
  // Each step from here on runs only if the ones before it succeeded, so `bindError` keeps the
  // first failure.
  if (!bindError) KeepFromChildren(r.acceptor.native_handle());
  if (!bindError) r.acceptor.set_option(asio::socket_base::reuse_address(true), bindError);
  if (!bindError) r.acceptor.bind(endpoint, bindError);
  if (!bindError) r.acceptor.listen(asio::socket_base::max_listen_connections, bindError);
  if (bindError) {
    return MakeError(ErrorCode::Unavailable, "cannot listen on " + settings_.listenAddress + ":" + std::to_string(settings_.port) + ": " +
                                                 bindError.message());
  }
  // Read back from the socket, because with a configured port of 0 the system picks one.
  port_ = r.acceptor.local_endpoint().port();
  // The first accept must be pending before the io thread starts: run() returns at once when it
  // has no work.
  r.Accept();
  r.ioThread = std::thread([&r] { r.io.run(); });
  running_ = std::move(running);
  return {};
}

void HttpsService::Stop() {
  if (running_ == nullptr || running_->stopped) return;
  Running& r = *running_;
  r.stopped = true;
  // The sessions use the flag and the connection list on the io thread, so the stop is posted
  // there and not done from the caller's thread.
  asio::post(r.io, [&r] {
    r.context->stopping = true;
    boost::system::error_code ignored;
    r.acceptor.close(ignored);
    for (const auto& weak : r.context->connections) {
      if (auto connection = weak.lock()) connection->Shutdown();
    }
  });
  // Calls in flight are answered, then their connections close; the rest are cut at the bound.
  const auto deadline = std::chrono::steady_clock::now() + settings_.stopTimeout;
  while (*r.context->connectionCount > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (*r.context->connectionCount > 0) engine::Log::Warning("Backend service: connections still open at the stop were cut");
  r.io.stop();
  r.ioThread.join();
  r.storageThread->Stop();
  r.hasherThread->Stop();
  running_.reset();
}

}  // namespace backend::service
