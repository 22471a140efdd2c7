/*
 * Checks shellQuote from two sides: one test fixes the exact text it returns, the other lets a
 * real shell parse the quoted word and looks at what comes back.
 */
#include "platform/shell_quote.h"

#include <gtest/gtest.h>

#include "platform/host_system.h"
#include "support/temp_dir.h"

namespace korva::platform {
namespace {

TEST(ShellQuote, PlainWordsStayAndOthersAreQuoted) {
  EXPECT_EQ(shellQuote("/srv/bbs/c/FILES/ARC1.ZIP"), "/srv/bbs/c/FILES/ARC1.ZIP");
  EXPECT_EQ(shellQuote("-a+b=c,d@e%f:g"), "-a+b=c,d@e%f:g");
  EXPECT_EQ(shellQuote(""), "''");
  EXPECT_EQ(shellQuote("a b"), "'a b'");
  // The expected text is 'it'\''s'. Nothing can be escaped inside single quotes, so they close, an
  // escaped apostrophe follows, and they open again.
  EXPECT_EQ(shellQuote("it's"), "'it'\\''s'");
}

TEST(ShellQuote, TheShellReadsBackEveryHostileWordExactly) {
  test::TempDir tmp;
  const std::string words[] = {
      "x; touch PWNED", "$(touch PWNED)", "`touch PWNED`", "a'b\"c", "*",  "~",     "a\\b", "new\nline",
      "&& touch PWNED", "|touch PWNED",   "$HOME",         "-n",     "!x", "{a,b}", "#c",   "tab\there",
  };
  HostProcessRunner runner;
  for (const auto& w : words) {
    // printf %s of the quoted word into a file, then compare it byte for byte.
    std::string script =
        "cd " + shellQuote(tmp.path().string()) + " && printf %s " + shellQuote(w) + " > out";
    auto r = runner.run("/bin/sh", {"-c", script});
    ASSERT_EQ(r.exitCode, 0) << w;
    EXPECT_EQ(tmp.readFile("out"), w);
  }
  // The scripts ran inside tmp, so any word executed as a command would have left this file here.
  EXPECT_FALSE(tmp.exists("PWNED"));
}

}  // namespace
}  // namespace korva::platform
