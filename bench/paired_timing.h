// What the paired benchmarks share: a task and its yardstick timed in the
// same run, alternating, reported as the median ratio of the pairs with the
// least and greatest beside it (the machine may be shared, so a single
// ratio says little).
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace korva::bench {

// The pairs a paired benchmark times: KORVA_BENCH_PAIRS when it is set to a
// number from 1 (bench/ratios.sh sets it for every row), else `otherwise`.
inline int pairsOr(int otherwise) {
  const char* set = std::getenv("KORVA_BENCH_PAIRS");
  if (set == nullptr) return otherwise;
  const int pairs = std::atoi(set);
  return pairs >= 1 ? pairs : otherwise;
}

inline double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Counters `name`, `name`_min and `name`_max.
inline void reportRatios(benchmark::State& state, const std::string& name,
                         const std::vector<double>& values) {
  if (values.empty()) return;
  state.counters[name] = median(values);
  state.counters[name + "_min"] = *std::min_element(values.begin(), values.end());
  state.counters[name + "_max"] = *std::max_element(values.begin(), values.end());
}

// Writes `bytes` the way a file that must survive a crash is replaced: to a
// new file beside `target` in 1 MiB blocks, synced, renamed over `target`,
// the directory synced.  Returns the seconds it took.
inline double writeDurably(const std::filesystem::path& target, std::span<const char> bytes) {
  const std::filesystem::path temporary = std::filesystem::path(target).replace_extension(".$YD");
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("creating " + temporary.string());
  constexpr std::size_t kBlock = 1 << 20;
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, std::min(kBlock, bytes.size() - at));
    if (n <= 0) throw std::runtime_error("writing " + temporary.string());
    at += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error("syncing " + temporary.string());
  if (std::rename(temporary.c_str(), target.c_str()) != 0) throw std::runtime_error("renaming");
  const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0 || ::close(dir) != 0) throw std::runtime_error("syncing the directory");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace korva::bench
