// Where a client keeps its sign-in when not told: one folder per e-mail, so that players of one
// checkout never share (or take over) a sign-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientOptions.h"

namespace {

std::string ProfileOf(std::vector<std::string> words) {
  words.insert(words.begin(), {"seka-client", "--backend", "https://127.0.0.1:8443", "--backend-pin", std::string(64, 'a')});
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  std::string message;
  bool exitNow = false;
  const auto options = ClientOptions::Parse(static_cast<int>(argv.size()), argv.data(), message, exitNow);
  EXPECT_TRUE(options) << message;
  return options ? options->profileDirectory : std::string();
}

TEST(ClientOptionsTest, EachUserHasHisOwnSignInFolderUnlessOneIsGiven) {
  EXPECT_EQ(ProfileOf({}), "var/profile");
  EXPECT_EQ(ProfileOf({"--email", "ann@example.org", "--password", "p"}), "var/profiles/ann@example.org");
  EXPECT_EQ(ProfileOf({"--email", "ann@example.org", "--password", "p", "--profile", "elsewhere"}), "elsewhere");
  // Anything that could leave the folder or join two e-mails into one name is spelt out.
  struct Case {
    std::string email;
    std::string folder;
  };
  for (const Case& c : {Case{"a/b@x", "var/profiles/a%2Fb@x"}, Case{"a_b@x", "var/profiles/a_b@x"}, Case{"a%2Fb@x", "var/profiles/a%252Fb@x"},
                        Case{"..", "var/profiles/%2E."}, Case{"Ann@X", "var/profiles/Ann@X"}}) {
    EXPECT_EQ(ClientOptions::DefaultProfile(c.email), c.folder) << c.email;
  }
}

}  // namespace
