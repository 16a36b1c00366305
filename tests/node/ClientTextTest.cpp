#include <gtest/gtest.h>

#include <string>

#include "ClientText.h"

namespace velkor::node::events {
namespace {

TEST(ClientTextTest, NothingAClientSendsCanEndOrTurnALogLine) {
  struct Case {
    std::string sent;
    std::string logged;
  };
  const Case cases[] = {
      {"alice", "alice"},
      {"alice\nvelkor-node: FORGED", "alice\\nvelkor-node: FORGED"},
      {"a\r\tb\x1b[31m", "a\\r\\tb\\x1b[31m"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"back\\slash", "back\\\\slash"},          // an escape cannot be faked by sending one
      {"caf\xc3\xa9 \xe6\x97\xa5", "caf\xc3\xa9 \xe6\x97\xa5"},  // UTF-8 text stays readable
      {"\xff\xc0\xaf", "\\xff\\xc0\\xaf"},       // not UTF-8, overlong form included
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},       // a surrogate
      {"nel\xc2\x85x", "nel\\u0085x"},           // C1 next line
      {"ls\xe2\x80\xa8x", "ls\\u2028x"},         // line separator
      {"rlo\xe2\x80\xaex", "rlo\\u202ex"},       // right-to-left override
      {"del\x7f", "del\\x7f"},
  };
  for (const Case& c : cases) EXPECT_EQ(clientText(c.sent), c.logged) << c.logged;
}

TEST(ClientTextTest, ALongTextIsCutWithoutSplittingACharacterAndSaysItsLength) {
  EXPECT_EQ(clientText(std::string(5000, 'a'), 10), "aaaaaaaaaa…(5000 bytes)");
  EXPECT_EQ(clientText("abc\xc3\xa9", 4), "abc…(5 bytes)");
  EXPECT_EQ(clientText("abcd", 4), "abcd");
  EXPECT_LE(clientText(std::string(100000, '\n')).size(), 4 * kClientTextLimit);
}

}  // namespace
}  // namespace velkor::node::events
