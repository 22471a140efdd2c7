// Each program's --help against its man page: the options, the environment
// variables and the exit codes that either names, the other names too.
//
// The man page is the full account, so everything --help names must be in
// it.  The other way round, --help may still lack a few things its man page
// names: those are listed, per program, in kNotYetInHelp below.  An entry
// there that --help now names is reported, so that the list can be emptied.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/man_page.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace korva::test {
namespace {

// What a man page names that the program's --help does not name yet: an
// option, an environment variable, "exit N" for an exit code, "help exits 0"
// and "whole words" (no word broken across two lines of the help).  The
// help texts that name these arrive with the programs' common exit codes
// and options; delete an entry once its test note says it is there.
const std::map<std::string, Names> kNotYetInHelp = {
    {"korva", {"KORVA_CHILD_TIMEOUT", "exit 2", "exit 3", "exit 143"}},
    {"korvacfg",
     {"help exits 0", "--export", "--import", "--get", "--set", "--help", "--version", "KORVA_DRIVE_x", "RA",
      "COMSPEC", "TERM", "exit 0", "exit 1", "exit 2", "exit 129", "exit 143"}},
    {"korvachk", {"--help", "--version", "KORVA_DRIVE_x", "RA", "exit 143"}},
    {"korvaupg", {"--help", "-h", "--version", "-V", "KORVA_DRIVE_x", "exit 2", "exit 143", "whole words"}},
};

// Exit codes of --help: the numbers from "Exit code(s)"/"Exit status" on,
// outside parentheses, up to the first blank line after them.
Names exitCodesInHelp(const std::string& help) {
  static const std::regex heading("exit (code|status)", std::regex::icase);
  std::smatch at;
  Names out;
  if (!std::regex_search(help, at, heading)) return out;
  std::string rest = help.substr(static_cast<std::size_t>(at.position(0) + at.length(0)));
  std::string flat;
  int depth = 0;
  for (char c : rest) {
    if (c == '(') ++depth;
    if (depth == 0) flat += c;
    if (c == ')' && depth > 0) --depth;
  }
  static const std::regex number(R"((^|[\s,;:])(\d{1,3})(?=[\s,;:.]|$))");
  std::istringstream lines(flat);
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(" \t") == std::string::npos) {
      if (!out.empty()) break;
      continue;
    }
    for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it)
      out.insert("exit " + std::string((*it)[2]));
  }
  return out;
}

Names exitCodesInManPage(const ManPage& page) {
  Names out;
  for (const std::string& tag : page.tags("EXIT STATUS"))
    if (!tag.empty() && tag.find_first_not_of("0123456789") == std::string::npos) out.insert("exit " + tag);
  return out;
}

std::string joined(const Names& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

class HelpAgainstManPage : public ::testing::TestWithParam<std::string> {};

TEST_P(HelpAgainstManPage, NameTheSameOptionsVariablesAndExitCodes) {
  const std::string program = GetParam();
  const Names& notYet = kNotYetInHelp.at(program);
  TempDir cwd;
  // No environment of the board: --help needs none.
  const auto result = runProgram(std::string(KORVA_BINARY_DIR) + "/" + program, {"--help"},
                                 {{"RA", ""}, {"COMSPEC", ""}}, cwd.path());
  ASSERT_FALSE(result.timedOut);
  const std::string help = result.stdoutText + result.stderrText;
  const ManPage page = readManPage(program);

  struct Kind {
    const char* what;
    Names inHelp;
    Names inMan;
  };
  const std::vector<Kind> kinds{
      {"options", optionsIn(help), optionsIn(page.text("SYNOPSIS") + page.text("OPTIONS"))},
      {"environment variables", variablesIn(help),
       [&] {
         Names n;
         for (const std::string& tag : page.tags("ENVIRONMENT")) n.merge(variablesIn(tag));
         return n;
       }()},
      {"exit codes", exitCodesInHelp(help), exitCodesInManPage(page)},
  };
  Names metNow;
  for (const Kind& kind : kinds) {
    EXPECT_FALSE(kind.inMan.empty()) << program << ".1 names no " << kind.what;
    for (const std::string& name : kind.inHelp)
      // A one-letter option --help gives beside its long one is no
      // difference the man page has to follow.
      EXPECT_TRUE(kind.inMan.count(name) || (name.size() == 2 && name[0] == '-'))
          << program << " --help names " << name << ", its man page does not\n"
          << help;
    for (const std::string& name : kind.inMan) {
      if (kind.inHelp.count(name)) {
        if (notYet.count(name)) metNow.insert(name);
      } else {
        EXPECT_TRUE(notYet.count(name))
            << program << ".1 names " << name << " (" << kind.what << "), its --help does not\n"
            << help;
      }
    }
  }
  if (result.exitCode == 0) {
    if (notYet.count("help exits 0")) metNow.insert("help exits 0");
  } else {
    EXPECT_TRUE(notYet.count("help exits 0")) << program << " --help ended with " << result.exitCode;
  }
  static const std::regex brokenWord(R"([A-Za-z]-\n[a-z])");
  if (!std::regex_search(help, brokenWord)) {
    if (notYet.count("whole words")) metNow.insert("whole words");
  } else {
    EXPECT_TRUE(notYet.count("whole words")) << program << " --help breaks a word across lines\n" << help;
  }
  if (!metNow.empty()) {
    std::cout << "note: " << program << " --help now names " << joined(metNow)
              << "; delete them from kNotYetInHelp\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, HelpAgainstManPage,
                         ::testing::Values("korva", "korvacfg", "korvachk", "korvaupg"),
                         [](const auto& info) { return info.param; });

// The extraction itself, on texts shaped as the help and man pages write them.
TEST(HelpAndManPageReading, ReadsOptionsVariablesAndExitCodesAsWritten) {
  EXPECT_EQ(optionsIn("Usage: korvachk CONFIG [--repair] [AREA...]  --help, -h | --version; run-time -"),
            (Names{"--repair", "--help", "-h", "--version"}));
  EXPECT_EQ(
      variablesIn("Environment: RA (RemoteAccess system directory), COMSPEC, PATH,\n"
                  "KORVA_DRIVE_<letter>, KORVA_CHILD_TIMEOUT; reads CONFIG.RA in C:\\RA\\ and KORVA.ERR"),
      (Names{"RA", "COMSPEC", "PATH", "KORVA_DRIVE_x", "KORVA_CHILD_TIMEOUT"}));
  EXPECT_EQ(exitCodesInHelp("Usage: x\n\nExit codes: 0 done (also after\nerror 5); 1 refused,\n"
                            "143 ended at once.\n\nSee 2 more."),
            (Names{"exit 0", "exit 1", "exit 143"}));
  EXPECT_EQ(exitCodesInHelp("Exit status:\n\n  0  done\n  2  usage error\n"), (Names{"exit 0", "exit 2"}));
  EXPECT_EQ(plainText(".BR \\-\\-help \",\" \\-h"), "--help , -h");
  EXPECT_EQ(plainText(".BR 'C:\\eRA' )."), "'C:\\RA' ).");
}

}  // namespace
}  // namespace korva::test
