/*
 * Writes the sysop's files of a generated board: control files, screen and menu variants, and
 * three short logs. Contents come from a fixed table and a small log generator, and the list of
 * paths written goes back to the caller. The log paths come from the same slot table that the
 * configuration writer uses, so the configuration and the files on disk name the same logs.
 */
#include "tools/maintenance_files.h"

#include <filesystem>

#include "tools/buffered_writer.h"

namespace korva::fixture {
namespace {

struct Text {
  const char* path;
  const char* text;
};

// Commands that only write a note into the system directory or list a
// directory: a board never runs anything that changes it.
constexpr Text kControlFiles[] = {
    {"C:\\RA\\KORVA\\DAILY.CTL",
     "; The daily maintenance: a directory, one blank, a command.\r\n"
     "C:\\RA\\KORVA\\ echo daily maintenance ran > DAILY.OUT\r\n"
     "C:\\RA\\ ls FILES.RA CONFIG.RA\r\n"},
    {"C:\\RA\\KORVA\\WEEKLY.CTL", "C:\\RA\\KORVA\\ echo weekly maintenance ran > WEEKLY.OUT\r\n"},
    {"C:\\RA\\KORVA\\MONTHLY.CTL", "C:\\RA\\KORVA\\ echo monthly maintenance ran > MONTHLY.OUT\r\n"},
    {"C:\\RA\\KORVA\\MENSCR.CTL",
     "-C:\\RA\\TXTFILES\\WELCOME.ANS\r\n"
     "C:\\RA\\TXTFILES\\WELC1.ANS\r\n"
     "C:\\RA\\TXTFILES\\WELC2.ANS\r\n"
     "C:\\RA\\TXTFILES\\WELC3.ANS\r\n"
     "-C:\\RA\\MENUS\\MAIN.MNU\r\n"
     "C:\\RA\\MENUS\\MAIN1.MNU\r\n"
     "C:\\RA\\MENUS\\MAIN2.MNU\r\n"
     "-\r\n"},
    {"C:\\RA\\TXTFILES\\WELC1.ANS", "\x1b[1;33mWelcome to the board!\x1b[0m\r\n"},
    {"C:\\RA\\TXTFILES\\WELC2.ANS", "\x1b[1;36mGood to see you again.\x1b[0m\r\n"},
    {"C:\\RA\\TXTFILES\\WELC3.ANS", "\x1b[1;32mHello, caller.\x1b[0m\r\n"},
    {"C:\\RA\\TXTFILES\\WELCOME.ANS", "Welcome.\r\n"},
    {"C:\\RA\\MENUS\\MAIN1.MNU", "main menu, version one\r\n"},
    {"C:\\RA\\MENUS\\MAIN2.MNU", "main menu, version two\r\n"},
    {"C:\\RA\\MENUS\\MAIN.MNU", "main menu\r\n"},
};

std::string logText(const char* name) {
  std::string text;
  for (int i = 0; i < 20; ++i)
    text +=
        "+ 14 Jun 23:" + std::to_string(10 + i) + ":00 " + name + " line " + std::to_string(i + 1) + "\r\n";
  return text;
}

}  // namespace

std::vector<std::string> writeMaintenanceFiles(const GeneratedBoard& board) {
  // Both calls accept directories that already exist. Only these two are created here.
  std::filesystem::create_directories(board.hostPath("C:\\RA\\TXTFILES"));
  std::filesystem::create_directories(board.hostPath("C:\\RA\\MENUS"));
  std::vector<std::string> written;
  for (const Text& t : kControlFiles) {
    writeWholeFile(board.hostPath(t.path), t.text);
    // The DOS path is returned, not the host path used for writing.
    written.emplace_back(t.path);
  }
  for (const ExtraLogSlot& slot : kExtraLogSlots) {
    writeWholeFile(board.hostPath(slot.path), logText(slot.prefix));
    written.emplace_back(slot.path);
  }
  return written;
}

}  // namespace korva::fixture
