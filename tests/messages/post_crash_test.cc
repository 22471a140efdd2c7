// A posting that dies at any file operation, followed by the next posting,
// leaves a base that the independent reader reads without a fault: the
// message that died is whole or absent, the next one whole.
#include <gtest/gtest.h>

#include "messages/post_fixture.h"
#include "platform/fault_injecting_file_system.h"

namespace korva::messages {
namespace {

using testing::PostFixture;

void expectWhole(const test::HudsonMessage& m, const std::string& to, const std::string& subject, int area,
                 const std::string& text) {
  EXPECT_EQ(m.to, to);
  EXPECT_EQ(m.from, "Sam Sysop");
  EXPECT_EQ(m.subject, subject);
  EXPECT_EQ(m.area, area);
  EXPECT_EQ(test::plainText(m), text);
}

// Appends bytes to a file of the base.
void grow(PostFixture& f, const std::string& name, std::size_t bytes) {
  auto content = test::readFileBytes(f.baseFile(name));
  content.resize(content.size() + bytes, 0x55);
  test::writeFileBytes(f.baseFile(name), content);
}

void sweepPost(bool damaged) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(std::string(shared ? "shared" : "not shared") + (damaged ? ", damaged" : ""));
    PostFixture f;
    f.shared = shared;
    f.setText("UPLOADS.TXT", "Earlier message\r\n");
    ASSERT_TRUE(f.post("Earlier User", 3));
    ASSERT_TRUE(f.post("Other User", 4));
    if (damaged) {
      grow(f, "MSGTOIDX.BBS", 36);
      grow(f, "MSGHDR.BBS", 90);
      grow(f, "MSGTXT.BBS", 256 + 17);
    }
    const auto start = f.snapshot();
    const std::string dyingText = std::string(300, 'd') + "\r\nsecond line";  // two text records
    const std::string nextText = "The next one\r\n";

    std::uint64_t crashes = 0;
    const std::uint64_t operations = platform::sweepCrashPoints(
        f.host.files(),
        {.prepare =
             [&] {
               f.restore(start);
               std::filesystem::remove(f.baseFile("mbunlock.now"));
               f.setText("UPLOADS.TXT", dyingText);
               f.clearLog();
             },
         .run =
             [&](platform::FileSystem& files) {
               auto ctx = f.makeContext(files);
               ctx->configRa.messageBaseShared = shared ? 1 : 0;
               (void)postMessage(*ctx, PostFixture::textPath(), "Dying User", "Sam Sysop", "Died", 2);
             },
         .check =
             [&](std::uint64_t n) {
               SCOPED_TRACE("crash at " + std::to_string(n));
               if (n != 0) ++crashes;
               f.setText("UPLOADS.TXT", nextText);
               ASSERT_TRUE(
                   postMessage(f.ctx(), PostFixture::textPath(), "Next User", "Sam Sysop", "Next", 5));
               EXPECT_FALSE(f.semaphoreExists());
               test::HudsonBase base;
               try {
                 base = f.read();
               } catch (const std::exception& e) {
                 FAIL() << e.what();
               }
               ASSERT_GE(base.messages.size(), 3u);
               ASSERT_LE(base.messages.size(), 4u);
               expectWhole(base.messages[0], "Earlier User", "Your upload", 3, "Earlier message\r\n\r");
               expectWhole(base.messages[1], "Other User", "Your upload", 4, "Earlier message\r\n\r");
               const bool dyingKept = base.messages.size() == 4;
               if (n == 0) {
                 EXPECT_TRUE(dyingKept);
               }
               if (dyingKept)
                 expectWhole(base.messages[2], "Dying User", "Died", 2,
                             std::string(300, 'd') + "\r\nsecond line\r");
               const auto& next = base.messages.back();
               expectWhole(next, "Next User", "Next", 5, "The next one\r\n\r");
               EXPECT_GT(next.number, base.messages[1].number);
               EXPECT_EQ(next.number, base.highMessage);
             }});
    EXPECT_GT(operations, 10u);
    EXPECT_EQ(crashes, operations * platform::kEveryLoss.size());  // every point, once per loss
  }
}

TEST(PostCrash, EveryCrashPointLeavesTheBaseReadableAndTheNextPostWhole) { sweepPost(false); }

// From a base that an earlier posting left with an addressee and a part of a
// header too many, so that the cut back is swept as well.
TEST(PostCrash, EveryCrashPointOfAPostThatCutsTheIndexFilesBack) { sweepPost(true); }

}  // namespace
}  // namespace korva::messages
