// The file database check of one area, line for line: which index records
// it accepts (made under any of the tasks' index rules), how it words and
// counts the records that do not match, the descriptions, and what it
// notes of the area's directory (only files under DOS names count; long
// names, dot names and subdirectories do not).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "korva/check/board_check.h"
#include "korva/radata/file_database.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "platform/drive_map.h"
#include "platform/host_file_system.h"
#include "support/board.h"
#include "support/file_bytes.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;
using namespace radata;

// Twelve entries and two header lines in area 2 (records 1 and 2 are the
// header lines), every listed file on disk, nothing else there.
fixture::BoardPlan plainPlan() {
  // With every percentage and the orphan count at zero, each reported line about area 2 has to
  // come from what the case itself damaged.
  fixture::BoardPlan plan = Board::smallPlan();
  plan.markedPercent = plan.offlinePercent = plan.missingPercent = 0;
  plan.orphanFilesPerArea = 0;
  return plan;
}

// Decodes the header file afresh on each call, so a caller sees the changes made to it so far.
// Records come in file order and are counted from 0: the two header lines are 0 and 1, the first
// real file is 2.
std::vector<FileHeaderRecord> headers(const Board& b) {
  const auto bytes = readFileBytes(b.fdbFile("HDR", 2));
  std::vector<FileHeaderRecord> out;
  // The bound asks for a whole record, so a shorter rest at the end of the file is passed over
  // instead of decoded.
  for (std::size_t at = 0; at + FileHeaderRecord::kSize <= bytes.size(); at += FileHeaderRecord::kSize)
    out.push_back(FileHeaderRecord::decode(std::span(bytes).subspan(at)).value());
  return out;
}

// Rewrites area 2's index from its header file under `rule`, then lets
// `change` alter record i (0-based) of it.
void writeIndex(const Board& b, IndexRule rule,
                const std::function<void(std::size_t, FileIndexRecord&)>& change = {}) {
  // The records are built from the header file as it now stands on disk, one for each header. A
  // case that also alters headers must write them first, and one that cuts the index must do so
  // afterwards, since the whole file is replaced here.
  std::vector<std::uint8_t> bytes;
  const auto records = headers(b);
  for (std::size_t i = 0; i < records.size(); ++i) {
    FileIndexRecord index = makeIndexRecord(records[i], rule);
    // The default is an empty function, and calling one throws, hence the test. The change acts on
    // the finished record, after the rule has filled in its checksums and before it is encoded.
    if (change) change(i, index);
    const auto encoded = index.encode();
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  writeFileBytes(b.fdbFile("IDX", 2), bytes);
}

fs::path areaDirectory(const Board& b) { return b.area(2).hostPath; }
std::string fileName(const Board& b, std::size_t record) { return headers(b)[record].name.text(); }

// One way to damage the board and what the report must then say of area 2, in report order. An
// empty list means that the check must have no complaint.
struct AreaCase {
  const char* name;
  std::function<void(const Board&)> damage;
  // The lines of area 2, with "NAME<i>" standing for the name of header
  // record i (0-based).
  std::vector<std::string> lines;
};

// The first three cases show that an index made wholly under any one rule is accepted. Where a
// kind of finding is cut short, five are given in full and one more line counts the rest, as with
// 5 + 2 names or 5 + 8 descriptions.
const AreaCase kAreaCases[] = {
    {"IndexOfTheNameRule", [](const Board& b) { writeIndex(b, IndexRule::kByName); }, {}},
    {"IndexOfTheAlwaysRule", [](const Board& b) { writeIndex(b, IndexRule::kAlways); }, {}},
    {"IndexWithoutChecksums", [](const Board& b) { writeIndex(b, IndexRule::kZero); }, {}},
    {"OneChecksumWrong",
     [](const Board& b) {
       // Flipping the lowest bit gives a different checksum whatever the value was. Index 3 here
       // is record 4 in the message, which counts from 1, while the placeholder NAME3 keeps
       // counting from 0.
       writeIndex(b, IndexRule::kByName, [](std::size_t i, FileIndexRecord& r) {
         if (i == 3) r.keywordCrcs[2] ^= 1;
       });
     },
     {"! Area #2: index record 4 (NAME3) does not hold the date and keyword checksums of its header "
      "record"}},
    {"ChecksumsOfOneRuleOnlyPartly",
     [](const Board& b) {
       // A record of the same header under another rule lends one checksum. Each field then agrees
       // with some rule, but no single rule yields the whole record, which is what the check must
       // insist on.
       const auto zero = makeIndexRecord(headers(b)[5], IndexRule::kZero);
       writeIndex(b, IndexRule::kByName, [&](std::size_t i, FileIndexRecord& r) {
         if (i == 5) r.keywordCrcs[0] = zero.keywordCrcs[0];
       });
     },
     {"! Area #2: index record 6 (NAME5) does not hold the date and keyword checksums of its header "
      "record"}},
    {"DateWrong",
     [](const Board& b) {
       // The checksums stay right here, so the date alone must be enough to fail the record; the
       // message is the same for both.
       writeIndex(b, IndexRule::kByName, [](std::size_t i, FileIndexRecord& r) {
         if (i == 4) r.uploadDate += 1;
       });
     },
     {"! Area #2: index record 5 (NAME4) does not hold the date and keyword checksums of its header "
      "record"}},
    {"OffsetWrong",
     [](const Board& b) {
       // The names agree, so this gets the message about the offset, which quotes both values: the
       // 4 set here and the one in the header.
       writeIndex(b, IndexRule::kByName, [](std::size_t i, FileIndexRecord& r) {
         if (i == 6) r.descriptionOffset = 4;
       });
     },
     {"! Area #2: index record 7 (NAME6) points at description 4, header record at OFFSET6"}},
    {"SevenNamesWrongAndTheCountShort",
     [](const Board& b) {
       // Indexes 2 to 8 make seven wrong names, two more than are written out: X2.ZIP to X6.ZIP
       // get lines of their own, X7.ZIP and X8.ZIP go into the count.
       writeIndex(b, IndexRule::kByName, [](std::size_t i, FileIndexRecord& r) {
         if (i >= 2 && i < 9) r.name.assign("X" + std::to_string(i) + ".ZIP");
       });
       // Cuts off the last of 14 records. It is not one of the renamed ones, so the seven
       // mismatches stay as they are and the short count adds just its own line, ahead of them.
       fs::resize_file(b.fdbFile("IDX", 2), fs::file_size(b.fdbFile("IDX", 2)) - FileIndexRecord::kSize);
     },
     {"! Area #2: index holds 13 records, header file 14",
      "! Area #2: index record 3 names X2.ZIP, header record names NAME2",
      "! Area #2: index record 4 names X3.ZIP, header record names NAME3",
      "! Area #2: index record 5 names X4.ZIP, header record names NAME4",
      "! Area #2: index record 6 names X5.ZIP, header record names NAME5",
      "! Area #2: index record 7 names X6.ZIP, header record names NAME6",
      "! Area #2: 2 more index records do not match"}},
    {"FilesMissingAndUnlisted",
     [](const Board& b) {
       // Six files go, one more than the message names, so the list ends in dots after the fifth
       // while the count still says 6.
       for (std::size_t i : {2, 5, 7, 9, 11, 13}) fs::remove(areaDirectory(b) / fileName(b, i));
       // The first three are DOS names, in either letter case and with or without an extension,
       // and make up the 3 reported. The other two are a long name and a dot name, which must not
       // count.
       for (const char* extra : {"EXTRA1.TXT", "extra2.txt", "NOEXT", "long-name.text", ".hidden"})
         writeFileText(areaDirectory(b) / extra, "x");
       fs::create_directory(areaDirectory(b) / "SUBDIR");
     },
     {"  Area #2: 6 listed files missing from C:\\FILES\\AREA2\\: NAME2, NAME5, NAME7, NAME9, NAME11, ...",
      "  Area #2: 3 files in C:\\FILES\\AREA2\\ not listed"}},
    {"AListedNameInOtherLetterCase",
     [](const Board& b) {
       // On a host that tells letter case apart, looking up the exact name would miss the renamed
       // file. It must be neither missing nor unlisted, as DOS names match in any case.
       const std::string name = fileName(b, 4);
       std::string lower = name;
       // The cast to unsigned char is needed because tolower is undefined for negative values
       // other than EOF, which a plain char may hold.
       for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
       fs::rename(areaDirectory(b) / name, areaDirectory(b) / lower);
     },
     {}},
    {"AListedNameThatIsADirectory",
     [](const Board& b) {
       // The name is still in the directory but no longer belongs to a file, so the listed file
       // counts as missing; the subdirectory is not reported as unlisted either.
       fs::remove(areaDirectory(b) / fileName(b, 4));
       fs::create_directory(areaDirectory(b) / fileName(b, 4));
     },
     {"  Area #2: 1 listed file missing from C:\\FILES\\AREA2\\: NAME4"}},
    {"NoDirectory",
     [](const Board& b) { fs::remove_all(areaDirectory(b)); },
     {"! Area #2: directory C:\\FILES\\AREA2\\ cannot be listed (error 3)"}},
    {"DescriptionsPastTheEnd",
     [](const Board& b) { fs::resize_file(b.fdbFile("TXT", 2), 0); },
     // (the first header line's description at 0 is no finding: the area has none at all)
     {"! Area #2: description of a header line at OFFSET1 lies past the end of the description file (0 "
      "bytes)",
      "! Area #2: description of NAME2 at OFFSET2 lies past the end of the description file (0 bytes)",
      "! Area #2: description of NAME3 at OFFSET3 lies past the end of the description file (0 bytes)",
      "! Area #2: description of NAME4 at OFFSET4 lies past the end of the description file (0 bytes)",
      "! Area #2: description of NAME5 at OFFSET5 lies past the end of the description file (0 bytes)",
      "! Area #2: 8 more descriptions lie past the end"}},
    {"DescriptionsPastTheEndAndUnendedInRecordOrder",
     [](const Board& b) {
       auto txt = readFileBytes(b.fdbFile("TXT", 2));
       // The old size is the offset of the first byte appended below, so a description starting
       // there runs through the padding alone, and those before it keep their own ends.
       const auto unended = static_cast<std::uint32_t>(txt.size());
       // 20000 bytes without a zero exceed the 16384 searched, so the search stops at its limit
       // and not at the end of the file.
       txt.resize(txt.size() + 20000, 'A');
       writeFileBytes(b.fdbFile("TXT", 2), txt);
       auto hdr = readFileBytes(b.fdbFile("HDR", 2));
       // The two kinds of fault alternate over records 3, 4 and 6. A check that gathered each kind
       // separately would report 3, 6, 4 and fail.
       for (auto [i, offset] :
            {std::pair<std::size_t, std::uint32_t>{3, 999999}, {4, unended}, {6, 999999}}) {
         auto record = FileHeaderRecord::decode(std::span(hdr).subspan(i * FileHeaderRecord::kSize)).value();
         record.descriptionOffset = offset;
         record.encode(std::span(hdr).subspan(i * FileHeaderRecord::kSize, FileHeaderRecord::kSize));
       }
       writeFileBytes(b.fdbFile("HDR", 2), hdr);
       // The index must be made again after the header file is written. With the old offsets in
       // it, records 3, 4 and 6 would also be reported as pointing elsewhere than their headers.
       writeIndex(b, IndexRule::kByName);
     },
     {"! Area #2: description of NAME3 at 999999 lies past the end of the description file (TXTSIZE bytes)",
      "! Area #2: description of NAME4 has no zero byte within 16384 bytes",
      "! Area #2: description of NAME6 at 999999 lies past the end of the description file (TXTSIZE bytes)"}},
};

class FileAreaCheckTest : public ::testing::TestWithParam<AreaCase> {};

// Fills in the placeholders from the files on disk, so it has to run after the damage: TXTSIZE
// must be the size the check will see, after any cut or growth.
std::string expand(const Board& b, std::string line) {
  const auto records = headers(b);
  const std::string size = std::to_string(std::filesystem::file_size(b.fdbFile("TXT", 2)));
  for (std::size_t at; (at = line.find("TXTSIZE")) != std::string::npos;) line.replace(at, 7, size);
  // Goes from the highest number down so that a short key cannot match inside a longer one. Going
  // up, NAME1 would be replaced within NAME11 and leave a stray 1 behind the name.
  for (std::size_t i = records.size(); i-- > 0;) {
    // Each key is searched for again from the start of the line until it is gone, so a value that
    // contained its own key would keep the loop from ending.
    for (auto [key, value] :
         {std::pair{"NAME" + std::to_string(i), records[i].name.text()},
          std::pair{"OFFSET" + std::to_string(i), std::to_string(records[i].descriptionOffset)}})
      for (std::size_t at; (at = line.find(key)) != std::string::npos;) line.replace(at, key.size(), value);
  }
  return line;
}

TEST_P(FileAreaCheckTest, ReportsTheAreaLineForLine) {
  const AreaCase& c = GetParam();
  Board board(plainPlan());
  // Damage first, then expand the expected lines, then check: both later steps read the same
  // damaged files.
  c.damage(board);
  std::vector<std::string> expected;
  for (const std::string& line : c.lines) expected.push_back(expand(board, line));

  platform::DriveMap drives;
  drives.map('C', board.hostRoot().string());
  platform::HostFileSystem host(drives);
  check::CheckOptions options{board.generated().korvaConfig, "C:\\RA\\", {1, 2, 3}, false, {}};
  const check::CheckReport report = check::checkBoard(host, options);
  std::vector<std::string> seen;
  // The neighbouring areas must stay unmentioned, so damage in area 2 cannot leak into them. Lines
  // that name no area are not compared.
  for (const auto& line : report.lines()) {
    EXPECT_EQ(line.text.find("Area #1"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("Area #3"), std::string::npos) << line.text;
    if (line.text.find("Area #2") != std::string::npos) seen.push_back(line.text);
  }
  // Comparing whole lists also fails on an extra line, a lacking one or a different order.
  EXPECT_EQ(seen, expected);
}

// GoogleTest takes the case name as part of the test name, so it must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Areas, FileAreaCheckTest, ::testing::ValuesIn(kAreaCases),
                         [](const ::testing::TestParamInfo<AreaCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korva::test
