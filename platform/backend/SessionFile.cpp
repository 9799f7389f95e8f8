/*
 * Keeps one sign-in as a small JSON file in the profile directory. Write() goes through a
 * temporary file that is renamed over the real one, Read() gives the contents back, and Remove()
 * deletes them. With an empty directory the store is disabled: reads find nothing, while writes
 * and removals do nothing and report no failure.
 */
#include "backend/SessionFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace backend {

std::string SessionFile::Path() const { return (std::filesystem::path(directory_) / "backend-session.json").string(); }

std::optional<SessionFile::Contents> SessionFile::Read() const {
  if (!enabled()) return std::nullopt;
  std::ifstream in(Path());
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  // The last argument turns exceptions off, so a damaged file yields a discarded value and counts
  // as no session, like a missing one.
  const auto json = nlohmann::json::parse(text.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object() || !json.contains("session") || !json.contains("secret") || !json["session"].is_string() ||
      !json["secret"].is_string()) {
    return std::nullopt;
  }
  return Contents{json["session"].get<std::string>(), json["secret"].get<std::string>()};
}

Result<void> SessionFile::Write(const Contents& contents) const {
  if (!enabled()) return {};
  std::error_code error;
  // The error is not looked at here; if the directory could not be made, opening the temporary
  // file fails and reports it.
  std::filesystem::create_directories(directory_, error);
  const std::string path = Path();
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) return MakeError(ErrorCode::Unavailable, "cannot write the session file " + path);
    out << nlohmann::json{{"session", contents.sessionId}, {"secret", contents.secret}}.dump();
    if (!out) return MakeError(ErrorCode::Unavailable, "cannot write the session file " + path);
  }
  ::chmod(temporary.c_str(), S_IRUSR | S_IWUSR);
  // The block above has closed the stream by now, so its buffer is written out before the file
  // takes the real name. Both names lie in the same directory, which lets the rename replace the
  // old file in one step.
  std::filesystem::rename(temporary, path, error);
  if (error) return MakeError(ErrorCode::Unavailable, "cannot write the session file " + path + ": " + error.message());
  return {};
}

void SessionFile::Remove() const {
  if (!enabled()) return;
  std::error_code ignored;
  std::filesystem::remove(Path(), ignored);
}

}  // namespace backend
