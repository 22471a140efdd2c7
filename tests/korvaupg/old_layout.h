// A configuration file of layout 2.00 built from its field offsets, with a
// junk pattern in every byte the converter must ignore.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korva::upgrade::testing {

// Holds the old field values under readable names and lays them out as a file image on demand.
// Tests pass bytes() to the converter and build the expected result from the same object, so a
// changed value reaches both sides. The defaults differ from field to field where a mix-up is
// likely, as with the five archive types.
struct OldConfiguration {
  std::string virusScanner = "F-PROT.EXE";
  std::string virusScannerParameters = "/HARD /NOMEM";
  // Above 127, so that widening it as a signed byte would show.
  std::uint8_t postArea = 200;
  std::uint16_t killDays = 400;
  std::uint16_t topCount = 25;
  std::uint16_t killDaysNoDownload = 900;
  std::string rearchiveType = "ZIP", allfilesArchiveType = "ARJ", logfileArchiveType = "ZOO",
              backupArchiveType = "LZH", newfilesArchiveType = "PAK";
  std::string userFileBackupPath = "E:\\BACKUP\\USERS\\";
  // Empty and "Not Used" entries are included because the converter has to carry them over as they
  // are.
  std::array<std::string, 5> logPaths{"C:\\RA\\RA.LOG", "C:\\BT\\BT.LOG", "", "Not Used", "C:\\X\\X.LOG"};
  std::array<std::string, 5> logPrefixes{"RA", "BT", "", "--", "XX"};
  std::array<std::string, 5> logDirectories{"C:\\LOGS\\RA\\", "C:\\LOGS\\BT\\", "", "Not Used",
                                            "C:\\LOGS\\X\\"};
  std::array<std::string, 5> allfiles{"D:\\LST\\ALL.LST", "Not Used", "D:\\LST\\ALL3.LST", "", "Not Used"};
  std::string missingDescription = "<none>";
  std::array<std::string, 5> newfiles{"D:\\LST\\NEW.LST", "D:\\LST\\NEW2.LST", "Not Used", "Not Used", ""};
  // 65000 does not fit a signed 16-bit number, so it checks that ages stay unsigned.
  std::array<std::uint16_t, 5> newfilesAges{7, 14, 0, 0, 65000};
  std::string ticDirectory = "D:\\TIC\\IN\\";
  std::string ticConfigFile = "C:\\ALLFIX\\ALLFIX.CFG";
  std::array<std::string, 8> bulletins{"C:\\B\\MSGUSE", "C:\\B\\FILOVR", "C:\\B\\DUL", "C:\\B\\DDL",
                                       "C:\\B\\TUL",    "C:\\B\\TDL",    "C:\\B\\TCA", "C:\\B\\TPO"};
  std::string systemDirectory = "C:\\RA\\KV\\";
  std::string tempDirectory = "D:\\TRASH\\";
  std::string raLogFile = "C:\\RA\\RA.LOG";
  std::string mailerLogFile = "C:\\BT\\BT.LOG";
  std::string korvaLogFile = "C:\\RA\\KV\\KV.LOG";
  std::uint8_t moveInsteadOfKill = 'N';

  // The 7347 bytes.  Ignored bytes hold `junk`; the bytes behind each string's
  // length hold junk too.
  [[nodiscard]] std::vector<std::uint8_t> bytes(std::uint8_t junk = 0xA5) const {
    std::vector<std::uint8_t> b(7347, junk);
    // The length is not checked against the field, so callers must keep within its capacity: a
    // virusScanner of more than 40 characters would run into the entry at 533.
    auto str = [&](std::size_t off, const std::string& s) {
      b[off] = static_cast<std::uint8_t>(s.size());
      std::copy(s.begin(), s.end(), b.begin() + static_cast<std::ptrdiff_t>(off) + 1);
    };
    auto word = [&](std::size_t off, std::uint16_t v) {
      b[off] = static_cast<std::uint8_t>(v);
      b[off + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    // Recognisable old archiver entries, which must not turn up in the result, since the new table
    // gets defaults. Twelve slots of 41 bytes fill 0 to 491, right up to the virus scanner.
    for (std::size_t i = 0; i < 12; ++i) {
      str(41 * i, "OLDARC" + std::to_string(i) + ".EXE");
      str(533 + 41 * i, "-old" + std::to_string(i));
    }
    str(492, virusScanner);
    str(1025, virusScannerParameters);
    // The parameters end at 1065, so bytes 1066 to 1078 stay junk.
    b[1079] = postArea;
    word(1080, killDays);
    word(1082, topCount);
    word(1084, killDaysNoDownload);
    str(1086, rearchiveType);
    str(1090, allfilesArchiveType);
    str(1094, logfileArchiveType);
    str(1098, backupArchiveType);
    str(1102, userFileBackupPath);
    for (std::size_t i = 0; i < 5; ++i) {
      str(1173 + 86 * i, logPaths[i]);
      str(1603 + 3 * i, logPrefixes[i]);
      str(1618 + 71 * i, logDirectories[i]);
      str(1973 + 86 * i, allfiles[i]);
      str(2454 + 86 * i, newfiles[i]);
      word(2884 + 2 * i, newfilesAges[i]);
    }
    str(2403, missingDescription);
    str(2894, newfilesArchiveType);
    // Only 70 characters fit here, as the next field begins at 2969; the new layout allows 85.
    str(2898, ticDirectory);
    str(2969, ticConfigFile);
    for (std::size_t i = 0; i < 8; ++i) str(3055 + 86 * i, bulletins[i]);
    str(3743, systemDirectory);
    str(3829, tempDirectory);
    str(3915, raLogFile);
    str(4001, mailerLogFile);
    str(4087, korvaLogFile);
    // The log file name ends at 4172, leaving 4173 to 4175 as junk, and everything after this flag
    // up to 7346 is junk too.
    b[4176] = moveInsteadOfKill;
    return b;
  }
};

}  // namespace korva::upgrade::testing
