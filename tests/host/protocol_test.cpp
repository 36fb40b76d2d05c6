// The page's bridge script and the host speak the same message kinds: a kind
// renamed on one side only would be dropped silently by the other.
#include "protocol.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace qlet {
namespace {

std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) found.insert((*it)[1]);
  return found;
}

template <class Kinds>
std::set<std::string> names(const Kinds& kinds) {
  return {kinds.begin(), kinds.end()};
}

TEST(Protocol, PageScriptSpeaksTheHostsMessageKinds) {
  std::ifstream in(QLET_PAGE_SCRIPT);
  ASSERT_TRUE(in) << QLET_PAGE_SCRIPT;
  std::stringstream script;
  script << in.rdbuf();
  EXPECT_EQ(matches(script.str(), std::regex(R"re(post\(\{ kind: "([a-z]+)")re")), names(protocol::kPageToHostKinds));
  EXPECT_EQ(matches(script.str(), std::regex(R"re(message\.kind === "([a-z]+)")re")),
            names(protocol::kHostToPageKinds));
}

}  // namespace
}  // namespace qlet
