#pragma once

#include <functional>
#include <string>

namespace engine {

// Application-wide settings and requests of one runtime.
class ApplicationState {
 public:
  using UrlOpener = std::function<bool(const std::string& url)>;

  const std::string& version() const { return version_; }
  void SetVersion(std::string version) { version_ = std::move(version); }

  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int framesPerSecond) { targetFrameRate_ = framesPerSecond; }

  // Replaces how URLs are opened (tests record them instead).
  void SetUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
  const UrlOpener& urlOpener() const { return urlOpener_; }

 private:
  std::string version_ = "0.0";
  bool quitRequested_ = false;
  int targetFrameRate_ = -1;
  UrlOpener urlOpener_;
};

// The application facade over the current runtime.
class Application {
 public:
  static const std::string& version();
  // Asks the runtime to stop after the current frame.
  static void Quit();
  static bool isQuitting();
  static int targetFrameRate();
  static void SetTargetFrameRate(int framesPerSecond);
  // Opens an http or https URL with the desktop's opener, started directly (no shell).
  // Any other URL is refused with a warning; returns whether an opener was started.
  static bool OpenURL(const std::string& url);
  // True for an absolute http(s) URL with a host and no white space or control characters.
  static bool IsOpenableUrl(const std::string& url);
};

}  // namespace engine
