// Every refused start-up: its messages, its colours, exit code 1, and what
// it leaves on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "korva/run/screen.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

namespace colour = run::colour;

// A call without any words ends with code 2, unlike the refusals below, which end with 1.
TEST(CommandLine, NoWordsIsAUsageErrorWithUsage) {
  BoardRun r;
  EXPECT_EQ(r.runWords({}), 2);
  const auto lines = r.console().lines();
  // Lines are counted from the end, so whatever is printed before the error doesn't matter. The
  // size has to be asserted first, because the unsigned subtraction would wrap on a shorter
  // screen.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4], "Error: Valid configuration file not passed on command line");
  EXPECT_EQ(lines[lines.size() - 3], "");
  EXPECT_EQ(lines[lines.size() - 2], "Usage: KORVA <config file> <optional parameters>");
  EXPECT_EQ(lines[lines.size() - 1], "Example: KORVA c:\\ra\\line1\\korva.cfg");
  EXPECT_EQ(r.console().colourOf("Error: Valid"), colour::kRed);
  EXPECT_EQ(r.console().colourOf("Usage: KORVA"), colour::kWhite);
  // The colour left at the end has to be grey again, or the user's prompt would keep the colour of
  // the last message.
  EXPECT_EQ(r.console().colour(), colour::kGrey);
  EXPECT_TRUE(r.console().cursorVisible());
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());
  EXPECT_FALSE(r.hostExists(r.board.generated().korvaLog));
}

TEST(CommandLine, FirstWordNamingNoFileIsAnError) {
  // The first word is taken as the configuration file whatever follows it, so a valid keyword such
  // as PACK behind it doesn't help.
  struct Case {
    std::vector<std::string> words;
  } cases[] = {{{"C:\\RA\\KORVA\\NOSUCH.CFG"}}, {{"?", "PACK"}}, {{"C:\\RA\\KORVA\\NOSUCH.CFG", "PACK"}}};
  for (const auto& c : cases) {
    BoardRun r;
    EXPECT_EQ(r.runWords(c.words), 1) << c.words.front();
    EXPECT_TRUE(
        anyLineHas(r.console().lines(), "Error: Valid configuration file not passed on command line"));
    EXPECT_FALSE(r.hostExists(r.board.generated().korvaLog));
  }
}

// Refusals that come before the activity log is opened: screen only.
TEST(StartupRefusal, ConfigurationThatCannotBeOpenedOrHasAnotherRevision) {
  {
    // A pattern matches the file in the search, but no file has that name.
    BoardRun r;
    // The words passed by runWords include the configuration file itself. This one gets past the
    // check for a matching file and fails only at the open, hence another message than in the test
    // above. The name is shown in upper case.
    EXPECT_EQ(r.runWords({"c:\\ra\\korva\\korva.c?g"}), 1);
    EXPECT_TRUE(
        anyLineHas(r.console().lines(), "Error occurred while trying to open C:\\RA\\KORVA\\KORVA.C?G"));
    EXPECT_EQ(r.console().colourOf("Error occurred"), colour::kRed);
    EXPECT_EQ(r.console().colour(), colour::kGrey);
    EXPECT_FALSE(r.hostExists(r.board.generated().korvaLog));
  }
  {
    BoardRun r;
    // Only the revision in the header changes; the record behind it stays valid, so the header
    // alone must cause the refusal.
    r.editConfiguration([](ConfigurationHeader& h, ConfigurationRecord&) { h.revision = 2; });
    EXPECT_EQ(r.runWords({"c:\\ra\\korva\\korva.cfg"}), 1);
    const auto lines = r.console().lines();
    EXPECT_TRUE(anyLineHas(lines, "System revision level mismatch on C:\\RA\\KORVA\\KORVA.CFG"));
    EXPECT_TRUE(anyLineHas(lines, "Configuration file from a previous version, KORVA halted"));
    // This refusal is light red, where the failed open above is plain red.
    EXPECT_EQ(r.console().colourOf("System revision level mismatch"), colour::kLightRed);
    EXPECT_FALSE(r.hostExists(r.board.generated().korvaLog));
    EXPECT_TRUE(r.rootFiles("logtemp.").empty());
  }
}

TEST(StartupRefusal, ComspecSetButEmptyOrNamingNoFile) {
  // The values are an empty text, a path that doesn't exist, and a directory. /tmp exists, so a
  // check for mere existence would let it through; it has to be a file.
  for (std::string value : {std::string(), std::string("/no/such/command.com"), std::string("/tmp")}) {
    BoardRun r;
    r.environment().set("COMSPEC", value);
    EXPECT_EQ(r.run(), 1) << value;
    const auto lines = r.console().lines();
    ASSERT_GE(lines.size(), 5u);
    // An empty value is reported as not set, while the other two are repeated in the message so
    // that the user sees what was wrong.
    EXPECT_EQ(lines[lines.size() - 5],
              value.empty() ? "Error: COMSPEC environment variable not set"
                            : "Error: COMSPEC environment variable names no file: COMSPEC=" + value);
    EXPECT_EQ(lines[lines.size() - 4], "");
    EXPECT_EQ(lines[lines.size() - 3],
              "To set, place the following in AUTOEXEC.BAT:  SET COMSPEC=<path to COMMAND.COM>");
    EXPECT_EQ(lines[lines.size() - 2], "Example: SET COMSPEC=C:\\DOS\\COMMAND.COM");
    EXPECT_EQ(lines[lines.size() - 1], "");
    EXPECT_EQ(r.console().colourOf("Error: COMSPEC"), colour::kRed);
    EXPECT_FALSE(r.hostExists(r.board.generated().korvaLog));
  }
}

TEST(StartupRefusal, ComspecUnsetUsesTheShell) {
  BoardRun r;
  // Unset and empty are different cases: an empty COMSPEC is refused in the test above, but
  // without the variable the run goes on and says nothing about it.
  r.environment().unset("COMSPEC");
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_FALSE(anyLineHas(r.console().lines(), "COMSPEC"));
}

TEST(StartupRefusal, RaNotSetLooksInTheStartDirectory) {
  BoardRun r;
  r.environment().unset("RA");
  EXPECT_EQ(r.run({"NOTHING"}), 1);  // the board's files are in C:\RA, not in C:\ .
  const auto lines = r.console().lines();
  // This line is a notice and not the refusal. The run ends with 1 because CONFIG.RA isn't found
  // in the start directory.
  EXPECT_TRUE(anyLineHas(lines, "RA environment variable not set, assuming .RA files in current directory"));
  EXPECT_TRUE(anyLineHas(lines, "Error: File Not Found - CONFIG.RA"));

  // Started from C:\RA the same run finds them.
  BoardRun there;
  there.environment().unset("RA");
  there.startIn(there.hostPath("C:\\RA"));
  EXPECT_EQ(there.run({"NOTHING"}), 0);
  // KORVA.DAT is also placed in the start directory, here C:\RA.
  EXPECT_TRUE(anyLineHas(there.korvaLogLines(), "Initializing C:\\RA\\KORVA.DAT"));
}

// Refusals after the activity log was opened: the message on the screen, the
// reason in the log, the log merged and no temporary log left behind.
TEST(StartupRefusal, RemoteAccessFilesMissingOrWrong) {
  // `damage` spoils a fresh board before the run. The first text in `screen` is the one whose
  // colour is checked and which must be in the log as well, so the main message has to come first.
  struct Case {
    std::string name;
    std::function<void(BoardRun&)> damage;
    std::vector<std::string> screen;
  } cases[] = {
      {"CONFIG.RA missing",
       [](BoardRun& r) { std::filesystem::remove(r.hostPath("C:\\RA\\CONFIG.RA")); },
       {"Error: File Not Found - CONFIG.RA"}},
      {"CONFIG.RA of RA 1.11",
       [](BoardRun& r) {
         auto bytes = readFileText(r.hostPath("C:\\RA\\CONFIG.RA"));
         // The version is a 16-bit word at the start of the file, low byte first: 0x11 and 0x01
         // make 0x0111, which is 1.11.
         bytes[0] = 0x11;
         bytes[1] = 0x01;
         writeFileText(r.hostPath("C:\\RA\\CONFIG.RA"), bytes);
       },
       {"Error - RA configuration from a version before 2.00", "KORVA 2.10 only works with RA 2.00"}},
      {"CONFIG.RA too short",
       [](BoardRun& r) {
         auto bytes = readFileText(r.hostPath("C:\\RA\\CONFIG.RA"));
         // The version bytes stay as they were here, so it is the length alone that leads to the
         // same refusal as an old version.
         writeFileText(r.hostPath("C:\\RA\\CONFIG.RA"), bytes.substr(0, 6330));
       },
       {"Error - RA configuration from a version before 2.00", "KORVA 2.10 only works with RA 2.00"}},
      {"FILES.RA missing",
       [](BoardRun& r) { std::filesystem::remove(r.hostPath("C:\\RA\\FILES.RA")); },
       {"Error: File Not Found - FILES.RA"}},
      {"MESSAGES.RA missing",
       [](BoardRun& r) { std::filesystem::remove(r.hostPath("C:\\RA\\MESSAGES.RA")); },
       {"Error: File Not Found - MESSAGES.RA"}},
  };
  for (const Case& c : cases) {
    BoardRun r;
    c.damage(r);
    // PACK is passed so that its absence from the log below proves that the run stopped before any
    // task.
    EXPECT_EQ(r.run({"PACK"}), 1) << c.name;
    const auto lines = r.console().lines();
    for (const auto& text : c.screen) EXPECT_TRUE(anyLineHas(lines, text)) << c.name << ": " << text;
    EXPECT_EQ(r.console().colourOf(c.screen.front()), colour::kRed) << c.name;
    const auto log = r.korvaLogLines();
    EXPECT_TRUE(anyLineHas(log, "KORVA ! " + c.screen.front())) << c.name;
    // The closing line is written for a refused run too, which shows that the log went through its
    // normal end.
    EXPECT_TRUE(anyLineHas(log, "Down On 01-05-97 At 14:03:09")) << c.name;
    EXPECT_FALSE(anyLineHas(log, "(PACK)")) << c.name;
    EXPECT_TRUE(r.rootFiles("logtemp.").empty()) << c.name;
    EXPECT_FALSE(r.hostExists("C:\\KORVA.DAT")) << c.name;
  }
}

TEST(StartupRefusal, InvalidSystemPathIsLoggedAndHaltsBeforeAnyTask) {
  BoardRun r;
  // The directory doesn't exist on the board. The activity log still gets its lines, so where it
  // is written doesn't depend on the system path.
  r.editConfiguration(
      [](ConfigurationHeader&, ConfigurationRecord& c) { c.systemPath.assign("C:\\NOWHERE\\"); });
  EXPECT_EQ(r.run({"PACK", "SWITCH"}), 1);
  const auto log = r.korvaLogLines();
  // The stamp in front of the message and the closing line below show the same moment in two
  // formats: 5-Jan and 01-05-97, month first.
  EXPECT_TRUE(anyLineHas(log, "> 5-Jan 14:03:09 KORVA ! Invalid KORVA System path specified, KORVA halted"));
  EXPECT_TRUE(anyLineHas(log, "* Korva Toolkit 2.10 22-Apr-93 Down On 01-05-97 At 14:03:09"));
  EXPECT_FALSE(anyLineHas(log, "(SWITCH)"));
  EXPECT_FALSE(anyLineHas(log, "(PACK)"));
  // The work directory exists, so it keeps its setting.
  EXPECT_FALSE(anyLineHas(log, "! Invalid Work Directory specified"));
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());
}

}  // namespace
}  // namespace korva::test
