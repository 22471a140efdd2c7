/*
 * Sets up the fixed host services and points the process at the test directory. startIn changes
 * the process directory, builds a file system with C: on the root, and notes its DOS directory as
 * the place returnToStart goes back to.
 */
#include "support/run_host.h"

#include <numeric>
#include <vector>

#include "platform/drive_map.h"

namespace korva::test {

namespace {

std::vector<std::uint32_t> countingFrom(std::uint32_t first, std::size_t count) {
  std::vector<std::uint32_t> values(count);
  std::iota(values.begin(), values.end(), first);
  return values;
}

}  // namespace

RunHost::RunHost(const std::filesystem::path& root, DateTime now)
    : clock(now), random(countingFrom(100, 65536)), root_(root) {
  environment.set("COMSPEC", "/bin/sh");
  environment.setFreeMemory(123456789);
  environment.setOperatingSystem("Linux 6.1.0-test");
  // restore_ was constructed before this body runs, so it holds the directory from before the
  // move.
  startIn(root);
}

void RunHost::startIn(const std::filesystem::path& hostDirectory) {
  std::filesystem::current_path(hostDirectory);
  platform::DriveMap drives;
  drives.map('C', root_.string());
  files_ = std::make_unique<platform::HostFileSystem>(drives);
  startDos_ = files_->currentDirectory();
}

void RunHost::returnToStart() {
  if (files_->currentDirectory() != startDos_) (void)files_->changeDirectory(startDos_);
}

}  // namespace korva::test
