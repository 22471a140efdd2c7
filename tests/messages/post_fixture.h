// A run context on a generated board for posting: drive C: on the board, the
// board's message base and MESSAGES.RA, an open activity log (C:\logtemp.1)
// and the fixed clock of RunHost (kRunClock, 5 January 1997, 14:03:09).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korva/messages/post_message.h"
#include "korva/run/run_context.h"
#include "support/board.h"
#include "support/file_bytes.h"
#include "support/hudson_reader.h"
#include "support/run_host.h"

namespace korva::messages::testing {

inline const std::vector<std::string> kBaseFiles = {"MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS",
                                                    "MSGTXT.BBS"};

// A small board: posting needs the message base, MESSAGES.RA and the
// sysop's texts, not the file areas.
inline fixture::BoardPlan postingSpec() {
  auto spec = test::Board::smallPlan();
  spec.areas = 1;
  spec.filesPerArea = 2;
  spec.users = 3;
  spec.logLines = 10;
  spec.mailerLogLines = 5;
  return spec;
}

class PostFixture {
 public:
  explicit PostFixture(const fixture::BoardPlan& spec = postingSpec()) : board(spec), host(board.hostRoot()) {
    test::writeFileText(board.hostRoot() / "logtemp.1", "");
    setText("UPLOADS.TXT", "Thank you for the upload.\r\n");
    context_ = makeContext(host.files());
  }

  // A context whose file operations go through `files` (a wrapper of the
  // host file system); it logs to the same temporary log.
  std::unique_ptr<run::RunContext> makeContext(platform::FileSystem& files) {
    platforms_.push_back(std::make_unique<platform::Platform>(host.platform(files)));
    auto ctx = std::make_unique<run::RunContext>(*platforms_.back());
    ctx->startDirectory = "C:\\";
    ctx->raDirectory = "C:\\RA\\";
    ctx->configRa.messageBasePath.assign("C:\\RA\\MSGBASE\\");
    ctx->configRa.messageBaseShared = shared ? 1 : 0;
    ctx->activityLog.temporaryLogPath = "C:\\logtemp.1";
    ctx->activityLog.open = true;
    return ctx;
  }

  run::RunContext& ctx() {
    context_->configRa.messageBaseShared = shared ? 1 : 0;
    return *context_;
  }

  // Writes C:\RA\KORVA\<name>.
  void setText(const std::string& name, std::string_view text) {
    test::writeFileText(board.host("C:\\RA\\KORVA\\" + name), text);
  }
  [[nodiscard]] static std::string textPath(const std::string& name = "UPLOADS.TXT") {
    return "C:\\RA\\KORVA\\" + name;
  }

  bool post(const std::string& to = "John Doe", int area = 1, const std::string& name = "UPLOADS.TXT") {
    return postMessage(ctx(), textPath(name), to, "Sam Sysop", "Your upload", area);
  }

  [[nodiscard]] std::filesystem::path baseDirectory() const { return board.host("C:\\RA\\MSGBASE"); }
  [[nodiscard]] std::filesystem::path baseFile(const std::string& name) const {
    return baseDirectory() / name;
  }
  [[nodiscard]] test::HudsonBase read() const { return test::readHudsonBase(baseDirectory()); }

  // The bytes of the five files.
  [[nodiscard]] std::map<std::string, std::vector<std::uint8_t>> snapshot() const {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& name : kBaseFiles) files[name] = test::readFileBytes(baseFile(name));
    return files;
  }
  void restore(const std::map<std::string, std::vector<std::uint8_t>>& files) const {
    for (const auto& [name, bytes] : files) test::writeFileBytes(baseFile(name), bytes);
  }

  // The messages of the activity log lines ("> 5-Jan 14:03:09 KORVA " cut).
  [[nodiscard]] std::vector<std::string> logMessages() const {
    std::vector<std::string> out;
    const std::string lead = "> 5-Jan 14:03:09 KORVA ";
    for (const auto& line : test::readLines(board.hostRoot() / "logtemp.1"))
      out.push_back(line.rfind(lead, 0) == 0 ? line.substr(lead.size()) : line);
    return out;
  }
  void clearLog() const { test::writeFileText(board.hostRoot() / "logtemp.1", ""); }

  [[nodiscard]] bool semaphoreExists() const { return std::filesystem::exists(baseFile("mbunlock.now")); }

  bool shared = false;
  test::Board board;
  test::RunHost host;

 private:
  std::vector<std::unique_ptr<platform::Platform>> platforms_;
  std::unique_ptr<run::RunContext> context_;
};

}  // namespace korva::messages::testing
