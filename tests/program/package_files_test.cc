// The Debian package's own files (packaging/) against the programs and their
// man pages: the bash completion offers korva's task keywords and each
// program's options, the units verify and start korva in the start
// directory with the configuration of /etc/default/korva, and that file
// names the environment korva(1) describes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "support/man_page.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace korva::test {
namespace {

const std::string kPackaging = std::string(KORVA_SOURCE_DIR) + "/packaging/";

std::string readText(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// What the completion offers for the command line `line` (the last word is
// the one being completed), in `cwd`.
std::vector<std::string> completions(const std::string& line, const std::filesystem::path& cwd = {}) {
  const std::vector<std::string> parts = words(line);
  std::string script = ". \"$1\"; COMP_WORDS=(";
  for (const std::string& w : parts) script += "'" + w + "' ";
  if (line.back() == ' ') script += "'' ";
  const std::size_t current = line.back() == ' ' ? parts.size() : parts.size() - 1;
  script += "); COMP_CWORD=" + std::to_string(current) + "; _" + parts.front() +
            "; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const auto r = runProgram("/bin/bash", {"-c", script, "_", kPackaging + "korva.bash-completion"}, {}, cwd);
  EXPECT_EQ(r.exitCode, 0) << line << ": " << r.stderrText;
  EXPECT_EQ(r.stderrText, "") << line;
  return words(r.stdoutText);
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(PackageCompletion, OffersTheTaskKeywordsOfKorvasHelpInAnyLetterCase) {
  // The keywords as korva --help lists them, in the order of the task table.
  const auto help = runProgram(std::string(KORVA_BINARY_DIR) + "/korva", {"--help"});
  const std::string text = help.stdoutText + help.stderrText;
  const auto start = text.find("Task keywords:");
  ASSERT_NE(start, std::string::npos) << text;
  const auto end = text.find("\n\n", start);
  std::vector<std::string> keywords = words(text.substr(start, end - start));
  keywords.erase(keywords.begin(), keywords.begin() + 2);
  ASSERT_GT(keywords.size(), 40U);

  const auto listed = runProgram(
      "/bin/bash", {"-c", ". \"$1\"; echo $_korva_keywords", "_", kPackaging + "korva.bash-completion"});
  EXPECT_EQ(words(listed.stdoutText), keywords);

  const std::vector<std::string> top{"TOPUL", "TOPDL", "TOPPOST", "TOPCALL", "TOPFILE"};
  EXPECT_EQ(completions("korva CFG TOP"), top);
  EXPECT_EQ(completions("korva --dry-run CFG top"), top);
  EXPECT_EQ(
      completions("korva CFG ALLFILE1 new"),
      (std::vector<std::string>{"NEWFILE1", "NEWFILE2", "NEWFILE3", "NEWFILE4", "NEWFILE5", "NEWUSER"}));
  EXPECT_EQ(completions("korva CFG ").size(), keywords.size());
  EXPECT_TRUE(completions("korva CFG XYZ").empty());
}

TEST(PackageCompletion, OffersEachProgramsLongOptionsAsItsManPageNamesThem) {
  for (const char* program : {"korva", "korvacfg", "korvachk", "korvaupg"}) {
    SCOPED_TRACE(program);
    const ManPage page = readManPage(program);
    const Names named = longOptionsIn(page.text("SYNOPSIS") + page.text("OPTIONS"));
    const std::vector<std::string> offered = completions(std::string(program) + " --");
    EXPECT_EQ(sorted(offered), std::vector<std::string>(named.begin(), named.end()));
  }
}

TEST(PackageCompletion, CompletesFileNamesWhereAFileGoesAndNothingAfterTheNamesOfSettings) {
  TempDir board;
  board.writeFile("KORVA.CFG", "x");
  board.writeFile("SETTINGS.TXT", "x");
  const std::vector<std::string> config{"KORVA.CFG"};
  EXPECT_EQ(completions("korva KOR", board.path()), config);
  EXPECT_EQ(completions("korva --dry-run KOR", board.path()), config);
  EXPECT_EQ(completions("korvachk KOR", board.path()), config);
  EXPECT_TRUE(completions("korvachk KORVA.CFG 1", board.path()).empty());
  EXPECT_EQ(completions("korvaupg KOR", board.path()), config);
  EXPECT_EQ(completions("korvacfg KOR", board.path()), config);
  EXPECT_EQ(completions("korvacfg --export KOR", board.path()), config);
  EXPECT_EQ(completions("korvacfg --import SET", board.path()), (std::vector<std::string>{"SETTINGS.TXT"}));
  EXPECT_EQ(completions("korvacfg --import SETTINGS.TXT KOR", board.path()), config);
  EXPECT_TRUE(completions("korvacfg --get KORVA.CFG KOR", board.path()).empty());
  EXPECT_TRUE(completions("korvacfg --export KORVA.CFG KOR", board.path()).empty());
}

TEST(PackageUnits, VerifyWithSystemd) {
  const auto r = runProgram("/usr/bin/systemd-analyze",
                            {"verify", "--man=no", kPackaging + "korva.service", kPackaging + "korva.timer"});
  EXPECT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText;
  EXPECT_EQ(r.stdoutText + r.stderrText, "");
}

// The shell line of the service's ExecStart= as systemd hands it to sh
// ("$$" is one "$"), with `program` for /usr/bin/korva.
std::string serviceShellLine(const std::string& program) {
  const std::string unit = readText(kPackaging + "korva.service");
  std::smatch m;
  EXPECT_TRUE(std::regex_search(unit, m, std::regex("\nExecStart=/bin/sh -c '([^']*)'\n"))) << unit;
  std::string line = m[1];
  line = std::regex_replace(line, std::regex(R"(\$\$)"), "$");
  const auto at = line.find("/usr/bin/korva");
  EXPECT_NE(at, std::string::npos) << line;
  return line.replace(at, std::string("/usr/bin/korva").size(), program);
}

TEST(PackageUnits, TheServiceStartsKorvaInTheStartDirectoryWithTheConfiguration) {
  TempDir dir;
  dir.makeDirectory("board dir");
  // Stands for korva: shows where it runs and what it is given.
  dir.writeFile("korva", "#!/bin/sh\necho \"$(pwd)|$#|$1\"\n");
  std::filesystem::permissions(dir / "korva", std::filesystem::perms::owner_all);
  const std::string line = serviceShellLine(dir.host("korva"));

  const auto r =
      runProgram("/bin/sh", {"-c", line},
                 {{"KORVA_START_DIR", dir.host("board dir")}, {"KORVA_CONFIG", "/srv/my board/KORVA.CFG"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stdoutText, dir.host("board dir") + "|1|/srv/my board/KORVA.CFG\n");

  // Either setting missing: nothing is started, and the journal says which.
  for (const char* missing : {"KORVA_START_DIR", "KORVA_CONFIG"}) {
    std::map<std::string, std::string> env{{"KORVA_START_DIR", dir.host("board dir")}, {"KORVA_CONFIG", "X"}};
    env[missing] = "";
    const auto refused = runProgram("/bin/sh", {"-c", line}, env);
    EXPECT_NE(refused.exitCode, 0) << missing;
    EXPECT_EQ(refused.stdoutText, "") << missing;
    EXPECT_NE(refused.stderrText.find(std::string(missing) + ": is not set in /etc/default/korva"),
              std::string::npos)
        << refused.stderrText;
  }
}

TEST(PackageDefaults, NameTheEnvironmentOfKorvasManPageAndReadAsShell) {
  const std::string text = readText(kPackaging + "default");
  // Every setting is a commented example until the sysop sets it.
  EXPECT_FALSE(std::regex_search(text, std::regex("(^|\n)[A-Z_]+=")));
  Names set;
  std::string uncommented;
  static const std::regex example("(^|\n)#([A-Z][A-Z0-9_]*)=([^\n]*)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), example); it != std::sregex_iterator();
       ++it) {
    set.merge(variablesIn(std::string((*it)[2])));
    uncommented += std::string((*it)[2]) + "=" + std::string((*it)[3]) + "\n";
  }
  const ManPage page = readManPage("korva");
  Names expected;
  for (const std::string& tag : page.tags("ENVIRONMENT")) expected.merge(variablesIn(tag));
  expected.erase("PATH");  // systemd's own
  expected.insert({"KORVA_CONFIG", "KORVA_START_DIR"});
  EXPECT_EQ(set, expected);

  // The examples, set, read as a shell reads them (a cron wrapper's
  // "set -a; . /etc/default/korva").
  TempDir dir;
  dir.writeFile("default", uncommented);
  const auto r = runProgram("/bin/sh", {"-c", "set -a; . \"$1\"; echo \"$KORVA_START_DIR|$KORVA_CONFIG\"",
                                        "_", dir.host("default")});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stdoutText, "/srv/bbs/c/RA/KORVA|/srv/bbs/c/RA/KORVA/KORVA.CFG\n");
}

}  // namespace
}  // namespace korva::test
