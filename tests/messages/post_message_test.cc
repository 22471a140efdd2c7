// Posting into the Hudson base of a generated board, read back with the
// test reader of the record layouts.
#include "korva/messages/post_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "messages/post_fixture.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system_wrapper.h"

namespace korva::messages {
namespace {

using testing::PostFixture;

// A carriage return in the posted text is stored as these two bytes, 8D then 0D, so each line adds
// two bytes when a stored length is worked out.
const std::string kEnd = "\x8D\r";

// Stores v low byte first, so 300 (0x012C) becomes 2C 01. There is no bounds check: bytes must
// already reach at + 1.
void writeWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v) {
  bytes[at] = static_cast<std::uint8_t>(v);
  bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(PostMessage, AppendsIndexAddresseeHeaderAndTextAndCountsTheMessage) {
  PostFixture f;
  f.setText("UPLOADS.TXT", "Hello\r\n");
  ASSERT_TRUE(postMessage(f.ctx(), PostFixture::textPath(), "John Doe", "Sam Sysop", "Thanks", 7));

  const auto base = f.read();
  ASSERT_EQ(base.messages.size(), 1u);
  const auto& m = base.messages[0];
  EXPECT_EQ(m.number, 1);
  EXPECT_EQ(m.area, 7);
  EXPECT_EQ(m.to, "John Doe");
  EXPECT_EQ(m.from, "Sam Sysop");
  EXPECT_EQ(m.subject, "Thanks");
  EXPECT_EQ(m.time, "14:03");
  EXPECT_EQ(m.date, "01-05-97");
  EXPECT_EQ(m.attribute, 72);  // area 7 has type 1
  EXPECT_EQ(m.firstTextRecord, 0);
  EXPECT_EQ(m.textRecords, 1);
  // The line feed after the carriage return is not dropped. It begins a second piece, which gets
  // an end mark of its own. That makes 5 + 2 + 1 + 2 = 10 bytes, and blanks fill the record up to
  // its 255 text bytes.
  EXPECT_EQ(m.text, "Hello" + kEnd + "\n" + kEnd + std::string(255 - 10, ' '));
  EXPECT_EQ(test::plainText(m), "Hello\r\n\r");
  // Offsets 2 to 23 of the header other than the text fields are zero, and
  // the network attribute too.
  for (std::size_t at : {2, 3, 4, 5, 6, 7}) EXPECT_EQ(m.header[at], 0) << at;
  // Offsets 8 to 11 are in neither loop because they hold the first text record and the record
  // count, and the count is 1 here.
  for (std::size_t at = 12; at < 24; ++at) EXPECT_EQ(m.header[at], 0) << at;
  EXPECT_EQ(m.header[25], 0);

  EXPECT_EQ(base.lowMessage, 0);
  EXPECT_EQ(base.highMessage, 1);
  EXPECT_EQ(base.totalMessages, 1);
  const auto info = test::readFileBytes(f.baseFile("MSGINFO.BBS"));
  EXPECT_EQ(info[18], 1);  // area 7's counter
  // The file is three words of totals and 200 area words, 406 bytes, with area n at offset 4 + 2 *
  // n. After a first post three bytes differ from zero: the highest number, the total and area 7's
  // counter, each 1. The lowest number stays 0.
  EXPECT_EQ(std::count(info.begin(), info.end(), 0), 406 - 3);
  EXPECT_TRUE(f.logMessages().empty());
}

TEST(PostMessage, SecondMessageFollowsWithItsOwnTextRecords) {
  PostFixture f;
  // With the end mark the stream is 302 bytes, so 255 go into the first record and 47 into the
  // second.
  f.setText("UPLOADS.TXT", std::string(300, 'x'));  // two records
  ASSERT_TRUE(f.post("First User", 2));
  f.setText("UPLOADS.TXT", "short");
  ASSERT_TRUE(f.post("Second User", 3));
  const auto base = f.read();
  ASSERT_EQ(base.messages.size(), 2u);
  EXPECT_EQ(base.messages[0].textRecords, 2);
  // The attribute depends on the area's type in MESSAGES.RA: types 0 and 1 give 72 here, type 2
  // gives 64, which is 72 without the bit of value 8.
  EXPECT_EQ(base.messages[0].attribute, 64);  // area 2 has type 2
  EXPECT_EQ(base.messages[1].number, 2);
  EXPECT_EQ(base.messages[1].firstTextRecord, 2);
  EXPECT_EQ(base.messages[1].attribute, 72);  // type 0
  EXPECT_EQ(test::plainText(base.messages[1]), "short\r");
  EXPECT_EQ(base.textRecordCount, 3u);
  EXPECT_EQ(base.totalMessages, 2);
  EXPECT_EQ(base.areaMessages[2], 1);
  EXPECT_EQ(base.areaMessages[3], 1);
}

TEST(PostMessage, TheNewNumberFollowsTheHighestNotTheCount) {
  PostFixture f;
  auto info = test::readFileBytes(f.baseFile("MSGINFO.BBS"));
  writeWord(info, 0, 17);   // lowest
  writeWord(info, 2, 120);  // highest: messages were deleted
  writeWord(info, 4, 100);  // count
  writeWord(info, 4 + 2 * 5, 40);
  test::writeFileBytes(f.baseFile("MSGINFO.BBS"), info);

  ASSERT_TRUE(f.post("John Doe", 5));
  const auto base = f.read();
  ASSERT_EQ(base.messages.size(), 1u);
  // 120 + 1. Numbering from the count would give 101, a number that an older message could already
  // carry.
  EXPECT_EQ(base.messages[0].number, 121);
  EXPECT_EQ(base.lowMessage, 17);
  EXPECT_EQ(base.highMessage, 121);
  // Counts above what the index holds are brought into agreement with it.
  EXPECT_EQ(base.totalMessages, 1);
  // The stored 40 is dropped before the new message is counted; otherwise this would be 41.
  EXPECT_EQ(base.areaMessages[5], 1);
  EXPECT_EQ(f.logMessages(),
            std::vector<std::string>{"! (UPLOADS) MSGINFO.BBS counters brought into agreement "
                                     "with the index: 100 messages counted, 0 in the index"});
}

TEST(PostMessage, APostIntoAGeneratedBaseWithGapsTakesTheNextFreeNumber) {
  auto spec = testing::postingSpec();
  spec.hudsonMessages = 300;
  PostFixture f(spec);
  const auto before = f.read();
  // Guards the test itself: without gaps the highest number and the count would be equal, and the
  // check on the new number could not tell which one was used.
  ASSERT_GT(before.highMessage, before.totalMessages);
  ASSERT_TRUE(f.post("John Doe", 4));
  const auto after = f.read();
  ASSERT_EQ(after.messages.size(), 301u);
  for (std::size_t i = 0; i < 300; ++i) EXPECT_EQ(after.messages[i].header, before.messages[i].header) << i;
  const auto& m = after.messages.back();
  EXPECT_EQ(m.number, before.highMessage + 1);
  EXPECT_EQ(m.firstTextRecord, before.textRecordCount);
  EXPECT_EQ(after.highMessage, m.number);
  EXPECT_EQ(after.totalMessages, 301);
  EXPECT_EQ(after.lowMessage, before.lowMessage);
  EXPECT_EQ(after.areaMessages[4], before.areaMessages[4] + 1);
}

TEST(PostMessage, NamesAndSubjectAreCutToTheirFields) {
  PostFixture f;
  const std::string longName(50, 'N');
  const std::string longSubject(90, 'S');
  ASSERT_TRUE(postMessage(f.ctx(), PostFixture::textPath(), longName, longName, longSubject, 1));
  const auto m = f.read().messages.at(0);
  EXPECT_EQ(m.to, longName.substr(0, 35));
  EXPECT_EQ(m.from, longName.substr(0, 35));
  EXPECT_EQ(m.subject, longSubject.substr(0, 72));
}

// Checks where the stream ends and how the last record is filled. An empty file still takes one
// record, all blanks and without an end mark. Two lines of 253 characters make 2 * (253 + 2) = 510
// bytes, exactly two full records, and no blank third one may follow. A last line without a line
// end gets its mark, and byte 26 ends the text, so what stands behind it is not stored.
TEST(PostMessage, TextStreamEdgesReachTheBase) {
  const struct {
    std::string content;
    std::uint16_t records;
    std::string text;  // the stored text bytes
  } cases[] = {
      {"", 1, std::string(255, ' ')},
      {std::string(253, 'a') + "\r" + std::string(253, 'b'), 2,  // exactly 510 bytes of stream
       std::string(253, 'a') + kEnd + std::string(253, 'b') + kEnd},
      {"Hello", 1, "Hello" + kEnd + std::string(248, ' ')},
      {"Stop\x1A"
       "garbage",
       1, "Stop" + kEnd + std::string(249, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.content));
    PostFixture f;
    f.setText("UPLOADS.TXT", c.content);
    ASSERT_TRUE(f.post());
    const auto m = f.read().messages.at(0);
    EXPECT_EQ(m.textRecords, c.records);
    EXPECT_EQ(m.text, c.text);
  }
}

TEST(PostMessage, MessagesRaIsLookedForInTheStartDirectoryWhenMissing) {
  PostFixture f;
  const auto moved = f.board.hostRoot() / "MESSAGES.RA";
  std::filesystem::rename(f.board.host("C:\\RA\\MESSAGES.RA"), moved);
  ASSERT_TRUE(f.post("John Doe", 2));
  // Area 2 has type 2 in the moved file, which gives 64. Types 0 and 1 give 72, so a post that
  // fell back on either of them would fail here.
  EXPECT_EQ(f.read().messages.at(0).attribute, 64);
}

// Each case expects a false return, exactly one log line, unchanged bytes and no semaphore left
// behind. The valid areas are 1 to 200, so 0 and 201 stand just outside the two ends.
TEST(PostMessage, RefusalsLogTheirLineAndLeaveTheBaseAsItWas) {
  const struct {
    const char* what;
    std::function<void(PostFixture&)> damage;
    std::string to;
    int area;
    std::string line;
  } cases[] = {
      {"text file missing",
       [](PostFixture& f) { std::filesystem::remove(f.board.host(PostFixture::textPath())); }, "John Doe", 1,
       "! (UPLOADS) Could not find C:\\RA\\KORVA\\UPLOADS.TXT"},
      {"empty addressee", [](PostFixture&) {}, "", 1,
       "! (UPLOADS) No addressee for C:\\RA\\KORVA\\UPLOADS.TXT, nothing posted"},
      {"area 0", [](PostFixture&) {}, "John Doe", 0, "! (UPLOADS) Invalid message area 0, nothing posted"},
      {"area 201", [](PostFixture&) {}, "John Doe", 201,
       "! (UPLOADS) Invalid message area 201, nothing posted"},
      {"MSGINFO missing", [](PostFixture& f) { std::filesystem::remove(f.baseFile("MSGINFO.BBS")); },
       "John Doe", 1, "! (UPLOADS) Error opening C:\\RA\\MSGBASE\\MSGINFO.BBS"},
      {"MSGTOIDX missing", [](PostFixture& f) { std::filesystem::remove(f.baseFile("MSGTOIDX.BBS")); },
       "John Doe", 1, "! (UPLOADS) Error opening C:\\RA\\MSGBASE\\MSGTOIDX.BBS"},
      {"MSGHDR missing", [](PostFixture& f) { std::filesystem::remove(f.baseFile("MSGHDR.BBS")); },
       "John Doe", 1, "! (UPLOADS) Error opening C:\\RA\\MSGBASE\\MSGHDR.BBS"},
      {"MSGTXT missing", [](PostFixture& f) { std::filesystem::remove(f.baseFile("MSGTXT.BBS")); },
       "John Doe", 1, "! (UPLOADS) Error opening C:\\RA\\MSGBASE\\MSGTXT.BBS"},
      {"MSGIDX missing", [](PostFixture& f) { std::filesystem::remove(f.baseFile("MSGIDX.BBS")); },
       "John Doe", 1, "! (UPLOADS) Error opening C:\\RA\\MSGBASE\\MSGIDX.BBS"},
      {"MSGTOIDX and MSGIDX missing: the first named",
       [](PostFixture& f) {
         // With two files gone, the logged name tells which one is reached first: MSGTOIDX.BBS
         // comes before MSGIDX.BBS.
         std::filesystem::remove(f.baseFile("MSGTOIDX.BBS"));
         std::filesystem::remove(f.baseFile("MSGIDX.BBS"));
       },
       "John Doe", 1, "! (UPLOADS) Error opening C:\\RA\\MSGBASE\\MSGTOIDX.BBS"},
  };
  for (bool shared : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (shared ? ", shared" : ""));
      PostFixture f;
      f.shared = shared;
      // An empty base would hide a refused post that cut a file to zero length.
      ASSERT_TRUE(f.post("Earlier User", 1));  // a base that holds a message
      f.clearLog();
      c.damage(f);
      std::map<std::string, std::vector<std::uint8_t>> before;
      for (const auto& name : testing::kBaseFiles)
        if (std::filesystem::exists(f.baseFile(name))) before[name] = test::readFileBytes(f.baseFile(name));
      EXPECT_FALSE(postMessage(f.ctx(), PostFixture::textPath(), c.to, "Sam Sysop", "Subject", c.area));
      EXPECT_EQ(f.logMessages(), std::vector<std::string>{c.line});
      for (const auto& [name, bytes] : before)
        EXPECT_EQ(test::readFileBytes(f.baseFile(name)), bytes) << name;
      EXPECT_FALSE(f.semaphoreExists());
    }
  }
}

// Neither file exists, so each post is refused and logs a line that begins with its key: NEWS from
// NEWS.TXT, and the whole name NOEXT where there is no extension to drop.
TEST(PostMessage, TheLogKeyIsTheTextFileNameWithoutDirectoryAndExtension) {
  PostFixture f;
  EXPECT_FALSE(postMessage(f.ctx(), "C:\\RA\\KORVA\\NEWS.TXT", "John Doe", "Sam Sysop", "S", 1));
  EXPECT_FALSE(postMessage(f.ctx(), "C:\\RA\\KORVA\\NOEXT", "John Doe", "Sam Sysop", "S", 1));
  EXPECT_EQ(f.logMessages(), (std::vector<std::string>{"! (NEWS) Could not find C:\\RA\\KORVA\\NEWS.TXT",
                                                       "! (NOEXT) Could not find C:\\RA\\KORVA\\NOEXT"}));
}

// Index-type files of `records` records each (zero bytes but for the
// numbers, so that the reader accepts them).
void fillBase(PostFixture& f, std::size_t headers, std::size_t texts) {
  // Record sizes in bytes: 3 for the index, 36 for the addressee, 187 for the header and 256 for
  // the text.
  std::vector<std::uint8_t> idx(headers * 3), toIdx(headers * 36), hdr(headers * 187), txt(texts * 256);
  for (std::size_t n = 0; n < headers; ++n) {
    writeWord(idx, n * 3, static_cast<std::uint16_t>(n + 1));
    idx[n * 3 + 2] = 1;
    writeWord(hdr, n * 187, static_cast<std::uint16_t>(n + 1));
    // Keeps the first text record inside the text file when there are more headers than texts:
    // with 10 texts, n = 32765 points at record 5. The max avoids a division by zero when texts is
    // 0.
    writeWord(hdr, n * 187 + 8, static_cast<std::uint16_t>(n % std::max<std::size_t>(texts, 1)));
    writeWord(hdr, n * 187 + 10, 1);
    hdr[n * 187 + 26] = 1;
  }
  for (std::size_t t = 0; t < texts; ++t) txt[t * 256] = 255;
  test::writeFileBytes(f.baseFile("MSGIDX.BBS"), idx);
  test::writeFileBytes(f.baseFile("MSGTOIDX.BBS"), toIdx);
  test::writeFileBytes(f.baseFile("MSGHDR.BBS"), hdr);
  test::writeFileBytes(f.baseFile("MSGTXT.BBS"), txt);
  auto info = test::readFileBytes(f.baseFile("MSGINFO.BBS"));
  // The highest number and the count have to match the records written above. A count above the
  // index would be corrected and logged, and the full-base test expects an empty log after a
  // successful post.
  writeWord(info, 2, static_cast<std::uint16_t>(headers));
  writeWord(info, 4, static_cast<std::uint16_t>(headers));
  test::writeFileBytes(f.baseFile("MSGINFO.BBS"), info);
}

// After the post there may be at most 32767 headers and 65535 text records. 32766 + 1 and 65534 +
// 1 just reach these limits and are accepted. The 300 characters need 302 bytes with their end
// mark, that is two records, and 65534 + 2 = 65536 is one too many.
TEST(PostMessage, AFullBaseRefusesThePostAndChangesNothing) {
  const struct {
    const char* what;
    std::size_t headers;
    std::size_t texts;
    std::string content;
    bool posted;
  } cases[] = {
      {"32766 headers", 32766, 10, "x", true},
      {"32767 headers", 32767, 10, "x", false},
      {"65534 text records", 5, 65534, "x", true},
      {"65535 text records", 5, 65535, "x", false},
      {"a text that would reach past record 65535", 5, 65534, std::string(300, 'x'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PostFixture f;
    fillBase(f, c.headers, c.texts);
    f.setText("UPLOADS.TXT", c.content);
    const auto before = f.snapshot();
    EXPECT_EQ(f.post(), c.posted);
    if (c.posted) {
      EXPECT_TRUE(f.logMessages().empty());
      EXPECT_EQ(test::readFileBytes(f.baseFile("MSGHDR.BBS")).size(), (c.headers + 1) * 187);
    } else {
      EXPECT_EQ(f.logMessages(), std::vector<std::string>{"! (UPLOADS) Hudson Message Base full!"});
      EXPECT_EQ(f.snapshot(), before);
    }
  }
}

// The index holds 100 entries and the header file 32767 records. Cutting both back to the shorter
// length would make room, so fullness has to be judged on the header file before any cutting: the
// bytes stay the same and no line about unequal lengths appears.
TEST(PostMessage, AFullHeaderFileIsFullWhateverTheOtherFilesHold) {
  PostFixture f;
  fillBase(f, 32767, 10);
  test::writeFileBytes(f.baseFile("MSGIDX.BBS"), std::vector<std::uint8_t>(3 * 100));
  const auto before = f.snapshot();
  EXPECT_FALSE(f.post());
  EXPECT_EQ(f.logMessages(), std::vector<std::string>{"! (UPLOADS) Hudson Message Base full!"});
  EXPECT_EQ(f.snapshot(), before);
}

// The files are empty, but a message number is one word and 65535 is its largest value. One more
// would wrap to 0, so the post is refused with the same line as a base without room.
TEST(PostMessage, NoNumberLeftIsAFullBase) {
  PostFixture f;
  auto info = test::readFileBytes(f.baseFile("MSGINFO.BBS"));
  writeWord(info, 2, 65535);
  test::writeFileBytes(f.baseFile("MSGINFO.BBS"), info);
  const auto before = f.snapshot();
  EXPECT_FALSE(f.post());
  EXPECT_EQ(f.logMessages(), std::vector<std::string>{"! (UPLOADS) Hudson Message Base full!"});
  EXPECT_EQ(f.snapshot(), before);
}

TEST(PostMessage, IndexFilesOfUnequalLengthAreCutBackBeforeThePost) {
  PostFixture f;
  ASSERT_TRUE(f.post("First User"));
  ASSERT_TRUE(f.post("Second User"));
  // A third posting died after its addressee and part of its header.
  auto toIdx = test::readFileBytes(f.baseFile("MSGTOIDX.BBS"));
  toIdx.resize(toIdx.size() + 36, 'x');
  test::writeFileBytes(f.baseFile("MSGTOIDX.BBS"), toIdx);
  auto hdr = test::readFileBytes(f.baseFile("MSGHDR.BBS"));
  // 100 of 187 bytes are no whole header, so the header file still counts two messages, while the
  // addressee file now counts three.
  hdr.resize(hdr.size() + 100, 'y');
  test::writeFileBytes(f.baseFile("MSGHDR.BBS"), hdr);
  // The reader refuses such a base, which shows that the damage is real before the next post
  // repairs it.
  EXPECT_THROW((void)f.read(), std::runtime_error);

  ASSERT_TRUE(f.post("Third User"));
  EXPECT_EQ(f.logMessages(),
            std::vector<std::string>{
                "! (UPLOADS) Message base index files of unequal length cut back to 2 messages"});
  const auto base = f.read();
  ASSERT_EQ(base.messages.size(), 3u);
  EXPECT_EQ(base.messages[0].to, "First User");
  EXPECT_EQ(base.messages[1].to, "Second User");
  EXPECT_EQ(base.messages[2].to, "Third User");
  // The broken posting was made up without raising the counters, so MSGINFO.BBS still gives 2 as
  // the highest and 3 is free.
  EXPECT_EQ(base.messages[2].number, 3);
}

TEST(PostMessage, APartRecordOfTextIsWrittenOver) {
  PostFixture f;
  ASSERT_TRUE(f.post("First User"));
  auto txt = test::readFileBytes(f.baseFile("MSGTXT.BBS"));
  // One whole record and 77 bytes make 333. Whole records count as 333 / 256 = 1, so the new text
  // starts at record 1 and covers the loose bytes, and the file ends at 2 * 256 = 512.
  txt.resize(txt.size() + 77, 'z');
  test::writeFileBytes(f.baseFile("MSGTXT.BBS"), txt);
  ASSERT_TRUE(f.post("Second User"));
  const auto base = f.read();
  ASSERT_EQ(base.messages.size(), 2u);
  EXPECT_EQ(base.messages[1].firstTextRecord, 1);
  EXPECT_EQ(base.textRecordCount, 2u);
  EXPECT_EQ(test::readFileBytes(f.baseFile("MSGTXT.BBS")).size(), 512u);
}

// Files whose region locks on MSGINFO.BBS answer with a chosen code.
class LockAnsweringFileSystem final : public platform::FileSystemWrapper {
 public:
  LockAnsweringFileSystem(platform::FileSystem& inner, std::uint16_t code)
      : FileSystemWrapper(inner), code_(code) {}
  platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                            platform::OpenMode mode) override {
    auto file = inner().open(path, mode);
    if (!file || path.find("MSGINFO.BBS") == std::string_view::npos) return file;
    return std::unique_ptr<platform::File>(std::make_unique<Answering>(std::move(*file), code_, locks));
  }
  // Counts the lock attempts on every opened MSGINFO.BBS together. The opened files refer to it,
  // so this object must outlive them.
  int locks = 0;

 private:
  class Answering final : public platform::FileWrapper {
   public:
    Answering(std::unique_ptr<platform::File> f, std::uint16_t code, int& locks)
        : FileWrapper(std::move(f)), code_(code), locks_(locks) {}
    platform::DosStatus lockRegion(std::uint64_t offset, std::uint64_t length) override {
      ++locks_;
      // The region begins past the end of the 406-byte file and covers none of its data. Writers
      // can exclude each other only by asking for the same region, so both numbers have to stay as
      // they are.
      EXPECT_EQ(offset, 407u);
      EXPECT_EQ(length, 408u);
      // A chosen code is answered without asking the inner file; code 0 lets the lock through, so
      // that it is just counted.
      if (code_ != 0) return code_;
      return inner().lockRegion(offset, length);
    }

   private:
    std::uint16_t code_;
    int& locks_;
  };
  std::uint16_t code_;
};

TEST(PostMessage, EveryLockFailureRefusesThePostWithItsLine) {
  const struct {
    std::uint16_t code;
    std::string line;
  } cases[] = {
      {1, "! (UPLOADS) Error: Invalid use of MSDOS function - Weird DOS"},
      {6, "! (UPLOADS) Error: Invalid file handle - C:\\RA\\MSGBASE\\MSGINFO.BBS"},
      {33, "! (UPLOADS) Message base in use by another program.  Denied access"},
      {5, "! (UPLOADS) Error: Could not lock C:\\RA\\MSGBASE\\MSGINFO.BBS - Error code 5"},
      {162, "! (UPLOADS) Error: Could not lock C:\\RA\\MSGBASE\\MSGINFO.BBS - Error code 162"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    PostFixture f;
    f.shared = true;
    ASSERT_TRUE(f.post("Earlier User"));
    f.clearLog();
    const auto before = f.snapshot();
    LockAnsweringFileSystem files(f.host.files(), c.code);
    auto ctx = f.makeContext(files);
    EXPECT_FALSE(postMessage(*ctx, PostFixture::textPath(), "John Doe", "Sam Sysop", "S", 1));
    // A lock that another writer holds is tried again for a while.
    EXPECT_EQ(files.locks, c.code == 33 ? 50 : 1);
    EXPECT_EQ(f.logMessages(), std::vector<std::string>{c.line});
    EXPECT_EQ(f.snapshot(), before);
    EXPECT_FALSE(f.semaphoreExists());
  }
}

TEST(PostMessage, ASharedBaseIsPostedBetweenSemaphoreAndLock) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared);
    PostFixture f;
    f.shared = shared;
    // Code 0 lets the locks through. The journal layer lies outside this one and records file
    // operations in the order the post makes them.
    LockAnsweringFileSystem locks(f.host.files(), 0);
    platform::FaultInjectingFileSystem files(locks);
    auto ctx = f.makeContext(files);
    ASSERT_TRUE(postMessage(*ctx, PostFixture::textPath(), "John Doe", "Sam Sysop", "S", 1));
    EXPECT_EQ(locks.locks, 1);  // the lock is taken whether the base is shared or not
    EXPECT_FALSE(f.semaphoreExists());
    const auto& journal = files.journal();
    // Gives the position of the first journal entry that holds the text, or -1 when there is none,
    // so that positions can be compared as order.
    auto at = [&](std::string_view text) {
      auto it = std::find_if(journal.begin(), journal.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
      return it == journal.end() ? -1 : static_cast<int>(it - journal.begin());
    };
    const int created = at("create C:\\RA\\MSGBASE\\mbunlock.now");
    const int removed = at("remove C:\\RA\\MSGBASE\\mbunlock.now");
    if (!shared) {
      EXPECT_EQ(created, -1);
      EXPECT_EQ(removed, -1);
      continue;
    }
    // Needed before the comparison: a semaphore that was not created has position -1, which would
    // pass as earlier than any real entry.
    ASSERT_GE(created, 0);
    EXPECT_LT(created, at("open-for-write C:\\RA\\MSGBASE\\MSGTOIDX.BBS"));
    EXPECT_GT(at("open-for-write C:\\RA\\MSGBASE\\MSGTOIDX.BBS"),
              at("open-for-write C:\\RA\\MSGBASE\\MSGINFO.BBS"));
    // Every file flushed before the semaphore goes.
    int lastFlush = -1;
    for (std::size_t i = 0; i < journal.size(); ++i)
      if (journal[i].find(" flush ") != std::string::npos) lastFlush = static_cast<int>(i);
    EXPECT_GT(removed, lastFlush);
    // Gives the check above its meaning: with no flush at all, lastFlush would stay -1 and still
    // lie before the removal.
    for (const auto& name : testing::kBaseFiles) EXPECT_GE(at("flush C:\\RA\\MSGBASE\\" + name), 0) << name;
  }
}

// The text as a reader shows it, modelled from the stream rules: up to a
// byte 26, every piece ended by a carriage return, an empty last piece
// left out.
std::string expectedPlainText(const std::string& content) {
  std::string text = content.substr(0, content.find('\x1A'));
  // An empty text stays empty, and one that ends with a carriage return gets no second one. A text
  // that ends with CR LF does get one more, because its last piece is the line feed.
  if (!text.empty() && text.back() != '\r') text += '\r';
  return text;
}

TEST(PostMessage, ManyPostsOfRandomTextsReadBackAsPosted) {
  PostFixture f;
  std::mt19937 rng(7);
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789\r\n\r\n\x1A.";
  std::vector<std::string> contents;
  std::vector<int> areas;
  for (int i = 0; i < 60; ++i) {
    std::string content;
    // About one text in five may run up to 1199 bytes and so need several records; the others stay
    // below 80.
    const std::size_t length = rng() % 5 == 0 ? rng() % 1200 : rng() % 80;
    for (std::size_t k = 0; k < length; ++k) content += alphabet[rng() % alphabet.size()];
    if (content.find_first_not_of("\r\n") == std::string::npos) content += "x";  // not only line ends
    const int area = 1 + static_cast<int>(rng() % 10);
    f.setText("UPLOADS.TXT", content);
    ASSERT_TRUE(f.post("User " + std::to_string(i), area)) << i;
    contents.push_back(content);
    areas.push_back(area);
  }
  const auto base = f.read();
  ASSERT_EQ(base.messages.size(), 60u);
  std::array<int, 11> perArea{};
  std::uint64_t nextText = 0;
  for (std::size_t i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    const auto& m = base.messages[i];
    EXPECT_EQ(m.number, i + 1);
    EXPECT_EQ(m.to, "User " + std::to_string(i));
    EXPECT_EQ(m.area, areas[i]);
    EXPECT_EQ(m.attribute, areas[i] % 3 == 2 ? 64 : 72);  // the board's MESSAGES.RA types
    EXPECT_EQ(m.firstTextRecord, nextText);
    nextText += m.textRecords;
    // The reader's text comes without the blanks that fill its last record, so blanks at the end
    // are taken off the model too.
    std::string shown = expectedPlainText(contents[i]);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_EQ(test::plainText(m), shown);
    ++perArea[static_cast<std::size_t>(areas[i])];
  }
  EXPECT_EQ(base.textRecordCount, nextText);
  for (std::size_t b = 1; b <= 10; ++b) EXPECT_EQ(base.areaMessages[b], perArea[b]) << b;
  EXPECT_EQ(base.totalMessages, 60);
  EXPECT_EQ(base.highMessage, 60);
}

}  // namespace
}  // namespace korva::messages
