// korva's options stand anywhere among the words; the rest keep their order.
#include "korva/program/command_line.h"

#include <gtest/gtest.h>

#include "korva/run/child_timeout.h"

namespace korva::program {
namespace {

TEST(CommandLineOptions, AreTakenWhereverTheyStandAndTheOtherWordsKeepTheirOrder) {
  // Only the two-dash word is taken out, here from between "TOPUL" and "-abc". A word with one
  // dash or a slash stays in the list with its prefix still on.
  const CommandLine line = parseCommandLine({"C:\\KORVA.CFG", "TOPUL", "--dry-run", "-abc", "/pack"});
  EXPECT_TRUE(line.dryRun);
  EXPECT_FALSE(line.help);
  EXPECT_FALSE(line.version);
  EXPECT_EQ(line.unknownOption, "");
  EXPECT_EQ(line.words, (std::vector<std::string>{"C:\\KORVA.CFG", "TOPUL", "-abc", "/pack"}));

  EXPECT_TRUE(parseCommandLine({"C:\\KORVA.CFG", "--help"}).help);
  EXPECT_TRUE(parseCommandLine({"--version", "C:\\KORVA.CFG"}).version);
}

TEST(CommandLineOptions, TheFirstWordWithTwoDashesThatIsNoOptionIsTheUsageError) {
  // The second row holds two bad words and expects "--dryrun", the earlier one. Two bare dashes
  // count as an unknown option, while a single dash is an ordinary word and leaves unknownOption
  // empty.
  for (const auto& [words, unknown] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"C:\\KORVA.CFG", "--ABC"}, "--ABC"},
           {{"--dryrun", "C:\\KORVA.CFG", "--x"}, "--dryrun"},
           {{"C:\\KORVA.CFG", "--"}, "--"},
           {{"C:\\KORVA.CFG", "-", "?"}, ""},
       }) {
    EXPECT_EQ(parseCommandLine(words).unknownOption, unknown) << words.back();
  }
}

TEST(ChildTimeoutSetting, TakesDecimalSecondsOnly) {
  // Spaces around the digits are accepted, so " 0 " gives 0, a real value distinct from nullopt. A
  // sign, a suffix, a decimal point or a number too large for int, such as 99999999999, gives
  // nullopt.
  for (const auto& [text, seconds] : std::vector<std::pair<std::string, std::optional<int>>>{
           {"600", 600},
           {" 0 ", 0},
           {"5", 5},
           {"abc", std::nullopt},
           {"", std::nullopt},
           {" ", std::nullopt},
           {"-3", std::nullopt},
           {"+3", std::nullopt},
           {"10s", std::nullopt},
           {"1.5", std::nullopt},
           {"99999999999", std::nullopt},
       }) {
    EXPECT_EQ(run::parseChildTimeout(text), seconds) << "'" << text << "'";
  }
}

}  // namespace
}  // namespace korva::program
