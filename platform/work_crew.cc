#include "platform/work_crew.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

namespace korva::platform {
namespace {

// The seconds the calling thread has waited so far, ready to run, for a
// processor; nothing where the host does not say.
std::optional<double> threadWaitSeconds() {
  std::ifstream stat("/proc/thread-self/schedstat");
  unsigned long long ran = 0, waited = 0;
  if (!(stat >> ran >> waited)) return std::nullopt;
  return static_cast<double>(waited) * 1e-9;
}

}  // namespace

WorkCrew::WorkCrew(unsigned helpers) : helpers_(helpers), active_(helpers) {}

WorkCrew::~WorkCrew() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  jobReady_.notify_all();
  for (auto& thread : threads_) thread.join();
}

unsigned WorkCrew::helpersForHost() {
  const unsigned processors = std::thread::hardware_concurrency();
  // A host that cannot tell its processors reports 0, so this test also keeps processors - 1 from
  // wrapping round. Four processors give 3 helpers, sixteen give 7.
  return processors <= 1 ? 0 : std::min(processors - 1, 7u);
}

void WorkCrew::start() {
  started_ = true;
  try {
    while (threads_.size() < helpers_) {
      const auto worker = static_cast<unsigned>(threads_.size() + 1);
      threads_.emplace_back([this, worker] { helperLoop(worker); });
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the ones there are do the work.
  }
  helpers_ = static_cast<unsigned>(threads_.size());
  active_ = std::min(active_, helpers_);
}

void WorkCrew::helperLoop(unsigned worker) {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    jobReady_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    if (worker > active_) continue;  // left out since the host gave too little time
    ++busy_;
    const bool measuring = measuring_;
    if (measuring) {
      // The time since the job was handed out went by before this helper ran.
      ++joined_;
      helperWaits_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - jobStart_).count();
    }
    lock.unlock();
    const auto before = measuring ? threadWaitSeconds() : std::nullopt;
    takePieces(worker);
    const auto after = before ? threadWaitSeconds() : std::nullopt;
    lock.lock();
    if (measuring) {
      if (after)
        helperWaits_ += *after - *before;
      else
        waitsKnown_ = false;
    }
    if (--busy_ == 0) jobDone_.notify_all();
  }
}

void WorkCrew::takePieces(unsigned worker) {
  for (;;) {
    std::size_t piece = 0;
    {
      std::lock_guard lock(mutex_);
      if (failure_ || next_ >= pieces_) return;
      piece = next_++;
    }
    try {
      (*work_)(piece, worker);
    } catch (...) {
      std::lock_guard lock(mutex_);
      // Besides keeping the first exception for run(), this makes every worker's next draw return
      // at once.
      if (!failure_) failure_ = std::current_exception();
    }
  }
}

void WorkCrew::run(std::size_t pieces, const Work& work) {
  if (pieces > 1 && !started_) start();
  if (pieces <= 1 || active_ == 0) {
    for (std::size_t piece = 0; piece < pieces; ++piece) work(piece, 0);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    work_ = &work;
    pieces_ = pieces;
    next_ = 0;
    failure_ = nullptr;
    measuring_ = !measured_ && pieces >= 2 * std::size_t{workers()};
    helperWaits_ = 0;
    waitsKnown_ = true;
    joined_ = 0;
    jobStart_ = std::chrono::steady_clock::now();
    ++generation_;
  }
  jobReady_.notify_all();
  takePieces(0);
  std::exception_ptr failure;
  {
    std::unique_lock lock(mutex_);
    // Every piece is handed out; the helpers still in the job finish theirs.
    // A helper that wakes only now finds nothing left.
    jobDone_.wait(lock, [&] { return busy_ == 0; });
    pieces_ = 0;
    work_ = nullptr;
    failure = std::exchange(failure_, nullptr);
    if (measuring_) {
      measuring_ = false;
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - jobStart_).count();
      // A job too short to tell a helper's wake-up from the host's refusal
      // leaves the measure to a later one.
      if (wall >= kShortestMeasuredJob) {
        measured_ = true;
        // A helper that never joined the job had none of it.
        helperWaits_ += static_cast<double>(active_ - std::min(active_, joined_)) * wall;
        if (waitsKnown_) active_ = helpersGiven(helperWaits_, wall, helpers_);
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
}

unsigned WorkCrew::helpersGiven(double helperWaits, double wall, unsigned helpers) {
  if (helpers == 0 || wall <= 0) return helpers;
  const double given = std::round(helpers - std::max(0.0, helperWaits) / wall);
  return given >= helpers ? helpers : std::max(1u, static_cast<unsigned>(std::max(0.0, given)));
}

}  // namespace korva::platform
