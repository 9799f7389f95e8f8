#pragma once

#include <functional>
#include <string>

#include "backend/service/ServiceEngine.h"
#include "backend/service/SignInLimiter.h"

namespace backend::service {

// One HTTP request as the router sees it: never more of the connection than this.
struct HttpCall {
  std::string method;
  std::string target;
  std::string body;
  std::string authorization;
  std::string peer;  // the caller's address, for the sign-in limit and the log
};

struct HttpAnswer {
  int status = 200;
  std::string body;  // JSON
};

// The service's calls: it reads the request's JSON, proves the caller, runs the call on the
// engine and writes the answer (an error as {"error": {"code", "message"}} with its status).
// Runs on the storage's thread; password hashing hops to the hashing thread and back, so a
// sign-in never holds up other calls. Logs one line per refused or failed call, without
// bodies, tokens or credentials.
class ServiceRouter {
 public:
  using Respond = std::function<void(HttpAnswer)>;
  using Hop = std::function<void(std::function<void()>)>;

  ServiceRouter(ServiceEngine& engine, const ServiceSettings& settings, Hop toHasher, Hop toStorage);

  void Handle(const HttpCall& call, Respond respond);
  // The same line a refused call logs, for callers outside the router (listener connections).
  static void LogRefusal(const std::string& peer, const std::string& what, const Error& error);

 private:
  void SignIn(const HttpCall& call, const nlohmann::json& body, Respond respond);
  void SignUp(const HttpCall& call, const nlohmann::json& body, Respond respond);
  Result<nlohmann::json> Sessions(const std::string& route, const nlohmann::json& body);
  Result<nlohmann::json> Admin(const std::string& method, const std::string& route, const nlohmann::json& body);
  bool AllowSignIn(const HttpCall& call, const std::string& email);
  Respond Answering(const HttpCall& call, Respond respond) const;

  ServiceEngine& engine_;
  const ServiceSettings& settings_;
  Hop toHasher_;
  Hop toStorage_;
  SignInLimiter perAccount_;
  SignInLimiter perAddress_;
  std::string unknownHash_;  // what a sign-in of an unknown e-mail is checked against
};

}  // namespace backend::service
