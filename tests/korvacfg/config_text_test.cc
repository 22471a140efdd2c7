// The configuration as text, through the korvacfg program itself on the
// files of a generated board: export and import round trips, get and set
// of each kind of field, and refusals that leave the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/configuration.h"
#include "korvacfg/config_fields.h"
#include "korvacfg/config_text_command.h"
#include "platform/dos_error.h"
#include "platform/fault_injecting_file_system.h"
#include "support/board.h"
#include "support/file_bytes.h"
#include "support/run_host.h"
#include "support/run_program.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

// The adjacent literals join only if the KORVA_BINARY_DIR macro expands to a string literal, so
// the build has to pass it with its quotes.
const std::string kProgram = KORVA_BINARY_DIR "/korvacfg";
const std::string kConfig = "C:\\RA\\KORVA\\KORVA.CFG";
// Record offsets in the tests below leave out the file header, so killDays at record offset 1236
// is read at kRecord + 1236. Bytes 0 to 3 of the file and anything from kAreaMapsOffset on are
// addressed by file offset instead.
constexpr std::size_t kRecord = kConfigurationHeaderSize;  // file offset of record offset 0

// Starts the built program with the board's environment and the board's directory as host root, so
// C: paths in the arguments name files that board.host() finds. Standard input is empty unless a
// test passes text.
ProgramResult korvacfg(const Board& board, const std::vector<std::string>& args,
                       std::string_view stdinText = {}) {
  return runProgram(kProgram, args, board.env(), board.hostRoot(), stdinText);
}

// Exports `config`, imports the text into a file that does not exist yet
// and returns both files' bytes.
struct RoundTrip {
  std::vector<std::uint8_t> original;
  std::vector<std::uint8_t> copy;
  std::string text;
};
// Works once per board: COPY.CFG must not exist beforehand, and both it and EXPORT.TXT stay behind
// for the caller. The checks are EXPECT because ASSERT needs a function that returns void, so
// after a failure the function still runs on and returns what it has.
RoundTrip roundTrip(const Board& board, const std::string& config) {
  RoundTrip r;
  r.original = readFileBytes(board.host(config));
  auto exported = korvacfg(board, {"--export", config});
  EXPECT_EQ(exported.exitCode, 0) << exported.stderrText;
  r.text = exported.stdoutText;
  writeFileText(board.hostRoot() / "EXPORT.TXT", r.text);
  // The import has to create its target. Over an existing file, fields missing from the text would
  // keep that file's values and could hide a gap in the export.
  EXPECT_FALSE(fs::exists(board.host("C:\\COPY.CFG")));
  auto imported = korvacfg(board, {"--import", "C:\\EXPORT.TXT", "C:\\COPY.CFG"});
  EXPECT_EQ(imported.exitCode, 0) << imported.stderrText;
  EXPECT_EQ(imported.stdoutText, "");
  r.copy = readFileBytes(board.host("C:\\COPY.CFG"));
  return r;
}

bool hasLine(const std::string& text, const std::string& line) {
  // The newline put in front lets the first line of the text match as well. Requiring one on both
  // sides makes this a whole-line match, so "killDays = 1" is not found in "killDays = 10", and a
  // last line without its newline is not found at all.
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Walks the field table with `next` as the first byte not yet covered. A gap, an overlap or a
// field out of order makes some offset differ from `next`, and the final comparison catches a
// table that stops short of the record's end.
TEST(ConfigText, TheFieldsCoverEveryByteOfTheRecordOnceInOffsetOrder) {
  std::size_t next = 0;
  std::size_t maps = 0;
  for (const editor::ConfigField& field : editor::configFields()) {
    // The map size is not counted because it lies in the file header, outside the record.
    if (field.kind == editor::FieldKind::kMapSize) continue;
    if (field.kind == editor::FieldKind::kAreaMap) {
      // For an area map, `offset` holds the map's index from 0 to 25 and not a byte position,
      // since the position depends on how many bytes each map has.
      EXPECT_EQ(field.offset, maps++) << field.name;
      continue;
    }
    EXPECT_EQ(field.offset, next) << field.name;
    EXPECT_GT(field.size, 0u) << field.name;
    next = field.offset + field.size;
  }
  EXPECT_EQ(next, kConfigurationRecordSize);
  EXPECT_EQ(maps, kAreaMapCount);
}

// Each area map is named for its task and placed on the editor page that
// selects its areas; ADDMSNG's map serves IMPORTALL too, BAK's has no page.
TEST(ConfigText, EveryAreaMapIsNamedForItsTaskAndPlacedOnItsPage) {
  const std::string page1 = "Page 1 - Areas To Include";
  const std::string page2 = "Page 2 - Areas To Include";
  // The position in this list is the map's index in the file, so the order matters: SCANA is map
  // 10, COMMENT 13, ADDMSNG 24 and BAK 25.
  const std::vector<std::string> tasks = {
      "ALLFILE1", "ALLFILE2",  "ALLFILE3", "ALLFILE4", "ALLFILE5", "NEWFILE1", "NEWFILE2",
      "NEWFILE3", "NEWFILE4",  "NEWFILE5", "SCANA",    "REARC",    "FILERPT",  "COMMENT",
      "XDAYS",    "XDAYSDL",   "TOPFILE",  "LOWFILE",  "ADDHEAD",  "ABC",      "PACK",
      "DLCOUNT",  "FREQCOUNT", "KILLORP",  "ADDMSNG",  "BAK"};
  ASSERT_EQ(tasks.size(), kAreaMapCount);
  for (std::size_t k = 0; k < kAreaMapCount; ++k) {
    const editor::ConfigField* field = editor::findConfigField("areaMaps[" + std::to_string(k) + "]");
    ASSERT_NE(field, nullptr) << k;
    EXPECT_EQ(field->kind, editor::FieldKind::kAreaMap) << k;
    std::string label = tasks[k] + " Area Selection";
    // The conditional binds more loosely than the ||, so maps 0 to 10 and map 13 belong to page 2
    // and the others to page 1. BAK's place is emptied further down.
    std::string place = k <= area_map::kScanA || k == area_map::kComment ? page2 : page1;
    if (k == area_map::kAddMsng) label = "ADDMSNG Area Selection (ADDMSNG and IMPORTALL)";
    if (k == area_map::kBak) {
      label = "areas of BAK (no editor page)";
      place.clear();
    }
    EXPECT_EQ(field->label, label) << k;
    EXPECT_EQ(field->place, place) << k;
  }
}

TEST(ConfigText, EditorDefaultsRoundTripByteForByte) {
  Board board;
  {
    // The host lives only in this block, so it is gone before korvacfg runs on the same directory.
    RunHost host(board.hostRoot());
    (void)writeNewConfiguration(host.files(), "C:\\DEFAULT.CFG");
  }
  const RoundTrip r = roundTrip(board, "C:\\DEFAULT.CFG");
  // An import into a new file starts from these same defaults, so equal bytes alone say little
  // about the text. The lines checked next tie field names to their values.
  EXPECT_EQ(r.copy, r.original);
  // The values sit at the offsets the record's codec gives them.
  for (const char* line :
       {"postArea = 2", "virusScannerParameters = /nomem /a /d /nopause /e .ovl",
        "archivers[ZIP].decompressProgram = PKUNZIP.EXE", "archivers[SQZ].decompressParameters = e /o1",
        "logfiles[3].prefix = GE", "logfiles[4].directory = Not Used", "newfilesListings[1].ageDays = 30",
        "newfilesListings[2].ageDays = 0", "moveInsteadOfKill = Y", "importDescriptionFiles = 0",
        "deleteDailyUserFileArchives = N", "runAbc = no", "areaMapBytes = 1", "areaMaps[25] = 1-8",
        "missingDescription = <No Description Given At Upload>", "# Other Information: Virus Scanner",
        "# File Area Options: Alphabetize file listings"}) {
    EXPECT_TRUE(hasLine(r.text, line)) << line << "\n" << r.text;
  }
  EXPECT_EQ(r.text.find("reservedBlock"), std::string::npos) << "zero reserved bytes are not written";
}

TEST(ConfigText, GeneratedConfigurationRoundTripsAndImportsOntoItselfUnchanged) {
  auto plan = Board::smallPlan();
  // Twenty areas need three bytes a map, at one bit an area and eight to the byte. The 26 maps
  // then take 78 bytes behind kAreaMapsOffset, which the size check below expects.
  plan.areas = 20;
  Board board(plan);
  const RoundTrip r = roundTrip(board, kConfig);
  EXPECT_EQ(r.copy, r.original);
  EXPECT_EQ(r.original.size(), kAreaMapsOffset + 26 * 3);

  // EXPORT.TXT is still on the board from roundTrip. This time the target exists, so the import
  // takes the path that replaces a file and must give back the same bytes.
  auto again = korvacfg(board, {"--import", "C:\\EXPORT.TXT", kConfig});
  EXPECT_EQ(again.exitCode, 0) << again.stderrText;
  EXPECT_EQ(readFileBytes(board.host(kConfig)), r.original);
}

// Plants values the editor would not normally write and checks that the text form still carries
// each bit of them. A value that does not fit its field's usual notation has to fall back to a
// number or to hex bytes, or the copy would differ from the original.
TEST(ConfigText, OddBytesRoundTrip) {
  Board board;
  std::vector<std::uint8_t> bytes = readFileBytes(board.host(kConfig));
  // Returns a reference, so the lines below can assign through it and copy_n can take the address
  // of a byte within the vector.
  auto at = [&bytes](std::size_t recordOffset) -> std::uint8_t& { return bytes[kRecord + recordOffset]; };
  at(5225) = 0x01;  // reservedBlock, first and last byte
  // The reserved block is 1999 bytes long, so record offset 5225 + 1998 = 7223 is its last byte
  // and also the last of the record. Setting both ends shows that the zeros between them are kept
  // too.
  at(5225 + 1998) = 0xFE;
  at(5175 + 10) = 0x33;  // unusedBlock
  at(5158) = 0x80;       // unusedByte
  at(4858) = 3;          // reservedStrings[1]
  at(4859) = 'A';
  at(5119) = 0;    // moveInsteadOfKill: neither letter
  at(5120) = 'y';  // importDescriptionFiles: a small y is not yes
  at(5142) = 7;    // runAbc: a flag that is neither 0 nor 1
  at(574) = 60;    // virusScanner: a length beyond its 40 characters
  at(1189) = 3;    // virusScannerParameters: a control character in the text
  at(1190) = 'a';
  at(1191) = '\t';
  at(1192) = 'b';
  at(1260 + 70) = 0x9C;  // userFileBackupPath: a byte behind the text
  at(3998) = 5;          // systemPath with blanks and a # around it
  std::copy_n(" #A\\ ", 5, &at(3999));
  // 0xA5 is 1010 0101 in binary. Bit 0 stands for area 1, so bits 0, 2, 5 and 7 are written as
  // areas 1,3,6,8, although the board has only four areas.
  bytes[kAreaMapsOffset + 19] = 0xA5;  // areaMaps[19]: bits beyond the board's 4 areas
  const fs::path odd = board.host("C:\\ODD.CFG");
  writeFileBytes(odd, bytes);

  const RoundTrip r = roundTrip(board, "C:\\ODD.CFG");
  EXPECT_EQ(r.copy, r.original);
  // A letter field that holds neither Y nor N is written as its decimal byte, so the small y comes
  // out as 121, whereas unusedByte is written in hex.
  for (const char* line : {"moveInsteadOfKill = 0", "importDescriptionFiles = 121", "runAbc = 7",
                           "unusedByte = 80", "systemPath = \" #A\\ \"", "areaMaps[19] = 1,3,6,8"}) {
    EXPECT_TRUE(hasLine(r.text, line)) << line;
  }
  // The length byte 60 is 3C in hex. No text of that length fits the field, so the value is
  // written as raw bytes beginning with the length. The control characters force the same form on
  // virusScannerParameters, where 03 is the length and 09 the tab.
  EXPECT_NE(r.text.find("\nvirusScanner = bytes: 3C "), std::string::npos);
  EXPECT_NE(r.text.find("\nvirusScannerParameters = bytes: 03 61 09 62"), std::string::npos);
  EXPECT_NE(r.text.find("\nreservedBlock = 01 00 00"), std::string::npos);
  EXPECT_NE(r.text.find(" FE\n"), std::string::npos);
}

// Each kind of field, set on the board's configuration: exactly the bytes
// given change (file offsets), to the values given.
TEST(ConfigText, SetOfEachKindChangesOnlyItsBytes) {
  struct Case {
    // Where the expected bytes begin. For a .tail case this is only the first byte behind the
    // length byte, and the loop adds the text's length.
    std::string assignment;
    std::size_t fileOffset;
    std::vector<std::uint8_t> expected;
  };
  // Words are stored low byte first, so 4660 (0x1234) becomes 34 12. A text begins with its
  // length, as in 3, ' ', 'A', '#', where the quotes keep the leading blank and the #. For a Y/N
  // field, 78 is the code of 'N'. Areas 2-3 set bits 1 and 2, which gives 0x06.
  const std::vector<Case> cases = {
      {"killDays=4660", kRecord + 1236, {0x34, 0x12}},
      {"virusScanner=\" A#\"", kRecord + 574, {3, ' ', 'A', '#', 0, 0, 0, 0, 0}},
      {"logfiles[2].prefix=XY", kRecord + 1761 + 3, {2, 'X', 'Y'}},
      {"archivers[zip].compressProgram=zip -q", kRecord + 82 * 3, {6, 'z', 'i', 'p', ' ', '-', 'q', 0, 0, 0}},
      {"deleteAllfilesAfterArchive=Y", kRecord + 5116, {'Y'}},
      {"useHandlesInBulletins=78", kRecord + 5121, {'N'}},
      {"runPack=yes", kRecord + 5143, {1}},
      {"runBak=200", kRecord + 5148, {200}},
      {"reservedBlock=0A 0b", kRecord + 5225, {0x0A, 0x0B}},
      {"unusedBlock=FF", kRecord + 5175, {0xFF}},
      {"areaMaps[3]=2-3", kAreaMapsOffset + 3, {0x06}},
      {"areaMaps[0]=none", kAreaMapsOffset + 0, {0x00}},
      {"raLogFile.tail=41 42", kRecord + 4170 + 1, {0x41, 0x42}},  // behind the text's length
      {"topLeastUsers=bytes: 00", kRecord + 1232, {0}},
  };
  Board board;
  const std::vector<std::uint8_t> original = readFileBytes(board.host(kConfig));
  for (const Case& c : cases) {
    // Each case starts again from the original bytes, so a change made by the case before cannot
    // hide or cause a difference.
    writeFileBytes(board.host(kConfig), original);
    std::vector<std::uint8_t> expected = original;
    const std::string name = c.assignment.substr(0, c.assignment.find('='));
    if (name == "topLeastUsers") {
      // A word takes no bytes: form: refused, file unchanged.
      auto r = korvacfg(board, {"--set", kConfig, c.assignment});
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(readFileBytes(board.host(kConfig)), expected);
      continue;
    }
    std::size_t offset = c.fileOffset;
    // The byte at the field's own offset is the text's length. With a length of 10, the tail would
    // begin at record offset 4170 + 1 + 10 = 4181. The length is read from `expected` before
    // anything is changed in it.
    if (name.ends_with(".tail")) offset += expected[kRecord + editor::configField("raLogFile").offset];
    std::copy(c.expected.begin(), c.expected.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset));
    // Without ".tail" in the name, find returns npos and substr keeps the whole name. With it, the
    // lookup finds the text field that owns the tail, whose end limits the fill below.
    const editor::ConfigField* text = editor::findConfigField(name.substr(0, name.find(".tail")));
    // Only text fields are cleared to their end. In a byte block or a map the bytes behind the
    // given ones must stay as they were, and the whole-file comparison would show a change there.
    if (text != nullptr && text->kind == editor::FieldKind::kText) {
      // The rest of the text's field is cleared behind what was given.
      std::fill(expected.begin() + static_cast<std::ptrdiff_t>(offset + c.expected.size()),
                expected.begin() + static_cast<std::ptrdiff_t>(kRecord + text->offset + text->size), 0);
    }
    auto r = korvacfg(board, {"--set", kConfig, c.assignment});
    ASSERT_EQ(r.exitCode, 0) << c.assignment << ": " << r.stderrText;
    EXPECT_EQ(readFileBytes(board.host(kConfig)), expected) << c.assignment;
    EXPECT_FALSE(fs::exists(board.host("C:\\RA\\KORVA\\KORVA.$CT"))) << "no replacement left behind";
  }
}

// The new contents are written to a second file that then takes over the name. A handle opened
// before that stays on the old file, so a running reader does not see a mix of old and new bytes.
TEST(ConfigText, SetWhileTheFileIsOpenElsewhereReplacesItWhole) {
  Board board;
  const std::vector<std::uint8_t> before = readFileBytes(board.host(kConfig));
  RunHost host(board.hostRoot());
  // As a korva run holds it: open shared for reading and writing.
  auto held = host.files()
                  .open(kConfig, {platform::Access::kReadWrite, platform::Share::kDenyNone})
                  .orThrow("test:step");
  auto r = korvacfg(board, {"--set", kConfig, "killDays=77"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  // The open file is the old one, whole; the name reaches the new one.
  std::vector<std::uint8_t> seen(before.size());
  // Reads through the handle opened before --set ran. Opening the name again would reach the new
  // file and prove nothing about the old one.
  held->readExactAt(0, seen, "test:step");
  EXPECT_EQ(seen, before);
  const std::vector<std::uint8_t> after = readFileBytes(board.host(kConfig));
  EXPECT_EQ(after[kRecord + 1236], 77);
  EXPECT_EQ(after.size(), before.size());
}

TEST(ConfigText, SetOfTheMapSizeResizesTheMapsAsTheEditorDoes) {
  Board board;
  const std::vector<std::uint8_t> before = readFileBytes(board.host(kConfig));
  // One byte a map holds areas 1 to 8 only, so area 16 is accepted because areaMapBytes=2 comes
  // with it in the same command.
  auto r = korvacfg(board, {"--set", kConfig, "areaMapBytes=2", "areaMaps[19]=1,16"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const std::vector<std::uint8_t> after = readFileBytes(board.host(kConfig));
  ASSERT_EQ(after.size(), kAreaMapsOffset + 26 * 2);
  EXPECT_EQ(after[0], 2);
  // Skips the first two bytes, which hold the map size and are meant to change. The rest of the
  // header and the whole record must be the same.
  EXPECT_TRUE(std::equal(before.begin() + 2, before.begin() + kAreaMapsOffset, after.begin() + 2));
  for (std::size_t k = 0; k < kAreaMapCount; ++k) {
    if (k == 19) continue;
    // Map k moves from byte k to byte 2k of the map area as the maps widen. Its old byte comes
    // first and the added byte for areas 9 to 16 follows.
    EXPECT_EQ(after[kAreaMapsOffset + 2 * k], before[kAreaMapsOffset + k]) << k;
    EXPECT_EQ(after[kAreaMapsOffset + 2 * k + 1], 0xFF) << "new areas are included, map " << k;
  }
  // Map 19 now begins at 2 * 19 = 38. Area 1 is bit 0 of its first byte and area 16 is bit 7 of
  // its second, hence 0x01 and 0x80.
  EXPECT_EQ(after[kAreaMapsOffset + 38], 0x01);
  EXPECT_EQ(after[kAreaMapsOffset + 39], 0x80);
}

// An import fits the maps to the number of areas in FILES.RA, whereas --set above leaves two-byte
// maps on a board that needs only one. The text also shows that comments, blank lines, leading
// blanks and CR LF line ends are accepted.
TEST(ConfigText, ImportKeepsWhatTheTextDoesNotNameAndFollowsFilesRa) {
  Board board;  // 4 areas: maps of 1 byte
  std::vector<std::uint8_t> expected = readFileBytes(board.host(kConfig));
  writeFileText(board.hostRoot() / "SOME.TXT",
                "# a few settings\r\n  killDays = 9\r\n\r\nareaMapBytes = 2\r\nareaMaps[19] = 1-4, 12\r\n");
  auto r = korvacfg(board, {"--import", "C:\\SOME.TXT", kConfig});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  // The text's two-byte maps are cut back to the one byte FILES.RA calls for.
  expected[kRecord + 1236] = 9;
  expected[kRecord + 1237] = 0;
  // Areas 1-4 fill the low four bits, 0x0F. Area 12 would be bit 3 of the second byte and is lost
  // when that byte is cut off.
  expected[kAreaMapsOffset + 19] = 0x0F;
  EXPECT_EQ(readFileBytes(board.host(kConfig)), expected);
}

TEST(ConfigText, ImportReadsStandardInputForADash) {
  Board board;
  // FROMIN.CFG does not exist, so the one setting from standard input is laid over the editor
  // defaults and the rest of the file comes from them.
  auto r = korvacfg(board, {"--import", "-", "C:\\FROMIN.CFG"}, "runAbc = yes\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const std::vector<std::uint8_t> made = readFileBytes(board.host("C:\\FROMIN.CFG"));
  ASSERT_EQ(made.size(), kAreaMapsOffset + 26);  // the defaults' one-byte maps suit 4 areas
  EXPECT_EQ(made[kRecord + 5142], 1);
  EXPECT_EQ(made[kRecord + 5224], 'N');  // the defaults elsewhere
}

TEST(ConfigText, GetPrintsTheValuesOneALine) {
  Board board;
  // ARCHIVERS in capitals is accepted because names are matched without regard to case. The
  // answers come in the order asked and carry no names, so a caller has to match them up by
  // position.
  auto r =
      korvacfg(board, {"--get", kConfig, "killDays", "ARCHIVERS[ARJ].compressParameters", "runAbc",
                       "deleteDailyUserFileArchives", "areaMaps[25]", "archivers[ARJ].compressProgram.tail"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Counts only text that ends in a newline. An empty value still gives a line of its own, so
    // six names must give six lines even if the tail holds nothing.
    for (std::size_t end; (end = r.stdoutText.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(r.stdoutText.substr(start, end - start));
    return out;
  }();
  ASSERT_EQ(lines.size(), 6u) << r.stdoutText;
  EXPECT_EQ(lines[1], "a -e -s -y");
  EXPECT_EQ(lines[4], "1-8");
}

// Refusals: exit code 2, a message that names the field (and the line of a
// text), and the file byte for byte as it was.
TEST(ConfigText, RefusalsWriteNothing) {
  struct Case {
    std::vector<std::string> assignments;  // for --set, and as the lines of a text
    std::string expected;                  // in the message
  };
  // The expected text is only a part of the message. The limit for areaMaps[19] comes from the
  // map's size and not from the number of areas: one byte holds areas 1 to 8, so area 8 would pass
  // on this board of four and area 9 is refused. Names that differ only in case count as the same
  // field, so killdays after killDays is a repeat.
  const std::vector<Case> cases = {
      {{"noSuchField=1"}, "there is no field named noSuchField"},
      {{"killDays=70000"}, "killDays: 70000 is out of range"},
      {{"killDays=-1"}, "killDays: \"-1\" is not a number"},
      {{"killDays=12a"}, "killDays: \"12a\" is not a number"},
      {{"archivers[ARC].compressProgram=" + std::string(41, 'x')}, "archivers[ARC].compressProgram: \"x"},
      {{"rearchiveType=ZIPX"}, "the field holds 3"},
      {{"moveInsteadOfKill=maybe"}, "moveInsteadOfKill: \"maybe\" is neither Y nor N"},
      {{"runAbc=Y"}, "runAbc: \"Y\" is neither yes nor no"},
      {{"runAbc=256"}, "runAbc: \"256\" is neither"},
      {{"areaMaps[19]=1-9"}, "areaMaps[19]: area 9 is beyond the maps (they hold areas 1 to 8)"},
      {{"areaMaps[19]=0"}, "areaMaps[19]: there is no area 0"},
      {{"areaMaps[26]=1"}, "there is no field named areaMaps[26]"},
      {{"virusScanner=\"open"}, "virusScanner: the quote is not closed"},
      {{"reservedBlock=0G"}, "reservedBlock: \"0G\" is not a row of hex bytes"},
      {{"unusedByte=01 02"}, "unusedByte: 2 bytes do not fit in 1"},
      {{"killDays=5", "killdays=6"}, "killDays is named a second time"},
      // A good setting before a bad one is not made either.
      {{"runAbc=yes", "postArea=x"}, "postArea: \"x\" is not a number"},
  };
  Board board;
  // Read once for all the cases. Since each refusal must leave these bytes alone, every case also
  // starts from the same file without its being written again.
  const std::vector<std::uint8_t> before = readFileBytes(board.host(kConfig));
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--set", kConfig};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    auto set = korvacfg(board, args);
    EXPECT_EQ(set.exitCode, 2) << c.expected;
    EXPECT_NE(set.stderrText.find(c.expected), std::string::npos) << set.stderrText;
    // The faulty assignment is the last one in each case. The configuration's name is argument 1,
    // so a single assignment is argument 2 and the second of a pair is argument 3.
    EXPECT_NE(set.stderrText.find("argument " + std::to_string(c.assignments.size() + 1)), std::string::npos)
        << set.stderrText;
    EXPECT_EQ(readFileBytes(board.host(kConfig)), before) << c.expected;

    std::string text = "# settings\n\n";
    // Splits at the first equals sign only, so one inside a value would stay part of the value.
    for (const std::string& a : c.assignments)
      text += a.substr(0, a.find('=')) + " = " + a.substr(a.find('=') + 1) + "\n";
    writeFileText(board.hostRoot() / "BAD.TXT", text);
    auto imported = korvacfg(board, {"--import", "C:\\BAD.TXT", kConfig});
    EXPECT_EQ(imported.exitCode, 2) << c.expected;
    EXPECT_NE(imported.stderrText.find(c.expected), std::string::npos) << imported.stderrText;
    EXPECT_NE(imported.stderrText.find("line " + std::to_string(c.assignments.size() + 2)), std::string::npos)
        << imported.stderrText;
    EXPECT_EQ(readFileBytes(board.host(kConfig)), before) << c.expected;
    EXPECT_FALSE(fs::exists(board.host("C:\\RA\\KORVA\\KORVA.$CT")));
  }
}

TEST(ConfigText, MalformedTextsAndFilesAreRefused) {
  Board board;
  const std::vector<std::uint8_t> before = readFileBytes(board.host(kConfig));
  // The first line is valid on its own. The file must still keep its old killDays, because nothing
  // is written until the whole text has been read.
  writeFileText(board.hostRoot() / "BAD.TXT", "killDays = 5\nthis line has no equals sign\n");
  auto r = korvacfg(board, {"--import", "C:\\BAD.TXT", kConfig});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.stderrText.find(
                "C:\\BAD.TXT line 2: \"this line has no equals sign\" is not a \"name = value\" line"),
            std::string::npos)
      << r.stderrText;
  EXPECT_EQ(readFileBytes(board.host(kConfig)), before);

  auto notPair = korvacfg(board, {"--set", kConfig, "killDays"});
  EXPECT_EQ(notPair.exitCode, 2);
  EXPECT_EQ(readFileBytes(board.host(kConfig)), before);

  // A file cut short, one of another revision, one that is not there.
  std::vector<std::uint8_t> shortFile(before.begin(), before.begin() + 7000);
  writeFileBytes(board.host("C:\\SHORT.CFG"), shortFile);
  std::vector<std::uint8_t> oldRevision = before;
  oldRevision[2] = 0;
  writeFileBytes(board.host("C:\\OLD.CFG"), oldRevision);
  for (const char* name : {"C:\\SHORT.CFG", "C:\\OLD.CFG", "C:\\NONE.CFG"}) {
    auto exported = korvacfg(board, {"--export", name});
    EXPECT_EQ(exported.exitCode, 2) << name;
    EXPECT_EQ(exported.stdoutText, "") << name;
    EXPECT_NE(exported.stderrText.find(name), std::string::npos) << exported.stderrText;
    // Unlike --import, --set needs a readable file to start from. It refuses the missing NONE.CFG
    // and does not create it, as the check after the loop confirms.
    auto set = korvacfg(board, {"--set", name, "killDays=1"});
    EXPECT_EQ(set.exitCode, 2) << name;
  }
  EXPECT_EQ(readFileBytes(board.host("C:\\SHORT.CFG")), shortFile);
  EXPECT_EQ(readFileBytes(board.host("C:\\OLD.CFG")), oldRevision);
  EXPECT_FALSE(fs::exists(board.host("C:\\NONE.CFG")));

  auto unknown = korvacfg(board, {"--get", kConfig, "killDays", "nothing"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.stdoutText, "") << "nothing is printed before the names are checked";
}

}  // namespace
}  // namespace korva::test

namespace korva::test {
namespace {

// In process, on the host file system of a generated board.
struct InProcess {
  // Must stay ahead of `host`, which is built from this board's directory. Members are initialised
  // in the order they are declared.
  Board board;
  RunHost host{board.hostRoot()};
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;

  // Takes the file system as a parameter so that a test can put a failing or crashing one around
  // the host's. The output streams are not cleared between calls, so their text adds up over a
  // test.
  int run(platform::FileSystem& files, const std::vector<std::string>& args) {
    platform::Platform p = host.platform(files);
    // An empty result means the arguments are no text command and are left to the editor. It is
    // turned into -1 so that tests can compare plain numbers.
    return editor::runConfigTextCommand(p, args, {in, out, err}).value_or(-1);
  }
};

TEST(ConfigTextInProcess, OnlyTheFourOptionsAreTaken) {
  InProcess t;
  // The editor's own command line, and words that only look like options.
  EXPECT_EQ(t.run(t.host.files(), {kConfig}), -1);
  EXPECT_EQ(t.run(t.host.files(), {}), -1);
  // An option has to match in full, so neither a longer word nor a single dash will do. Nothing
  // may be printed either, since the command line still belongs to the editor.
  EXPECT_EQ(t.run(t.host.files(), {"--exports", kConfig}), -1);
  EXPECT_EQ(t.run(t.host.files(), {"-export", kConfig}), -1);
  EXPECT_EQ(t.out.str(), "");
  EXPECT_EQ(t.err.str(), "");
}

TEST(ConfigTextInProcess, AnOutputThatFailsIsReported) {
  InProcess t;
  // With badbit set beforehand, each write to the stream fails. The command has to notice this
  // from the stream's state, because an ostream does not throw by default.
  t.out.setstate(std::ios::badbit);
  EXPECT_EQ(t.run(t.host.files(), {"--get", kConfig, "killDays"}), editor::kTextRefused);
  EXPECT_NE(t.err.str().find("cannot write to standard output"), std::string::npos);
}

TEST(ConfigTextInProcess, AFailedWriteLeavesTheFileAndNoReplacement) {
  InProcess t;
  const std::vector<std::uint8_t> before = readFileBytes(t.board.host(kConfig));
  platform::FaultInjectingFileSystem failing(t.host.files());
  // Makes the first write fail with disk error 101. That error becomes the exit code itself,
  // unlike a refused setting, and the half-made replacement must be removed again.
  failing.failAt(1, platform::dos::kDiskWrite, platform::Operation::kWrite);
  EXPECT_EQ(t.run(failing, {"--set", kConfig, "killDays=3"}), platform::dos::kDiskWrite);
  EXPECT_NE(t.err.str().find("--set ended by error 101"), std::string::npos) << t.err.str();
  EXPECT_EQ(readFileBytes(t.board.host(kConfig)), before);
  EXPECT_FALSE(fs::exists(t.board.host("C:\\RA\\KORVA\\KORVA.$CT")));
}

// Repeats the same --set with a crash at one point after another. Each round prepares the files,
// runs the command and checks what is on disk, where only the complete old or the complete new
// contents will do.
TEST(ConfigTextInProcess, ACrashAtAnyPointLeavesTheOldFileOrTheNewOne) {
  InProcess t;
  const std::vector<std::uint8_t> before = readFileBytes(t.board.host(kConfig));
  std::vector<std::uint8_t> after = before;
  after[kRecord + 1236] = 3;
  after[kRecord + 1237] = 0;
  int crashes = 0;
  (void)platform::sweepCrashPoints(
      t.host.files(), {.prepare =
                           [&] {
                             writeFileBytes(t.board.host(kConfig), before);
                             // A crash can leave the replacement file behind, so it is removed
                             // before the next round. fs::remove simply returns false when there
                             // is no such file.
                             fs::remove(t.board.host("C:\\RA\\KORVA\\KORVA.$CT"));
                           },
                       .run =
                           [&](platform::FileSystem& crashing) {
                             EXPECT_EQ(t.run(crashing, {"--set", kConfig, "killDays=3"}), 0);
                           },
                       .check =
                           [&](std::uint64_t crashAt) {
                             const std::vector<std::uint8_t> now = readFileBytes(t.board.host(kConfig));
                             // Zero stands for the run without a crash, which must end with the
                             // new contents. Accepting the old ones there would let a command that
                             // writes nothing pass.
                             if (crashAt == 0) {
                               EXPECT_EQ(now, after);
                               return;
                             }
                             ++crashes;
                             EXPECT_TRUE(now == before || now == after) << "a crash at " << crashAt;
                           },
                       .crashedWrite = platform::CrashedWrite::kFirstHalfWritten});
  // Guards against a sweep that hardly crashes at all, in which case the check above would pass
  // without having tested much.
  EXPECT_GE(crashes, 4);
}

}  // namespace
}  // namespace korva::test
