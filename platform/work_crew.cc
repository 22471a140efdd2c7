/*
 * Shares one job at a time between the calling thread and helper threads that sleep between jobs.
 * run() publishes the job under mutex_ and raises generation_; a helper that sees the new number
 * joins and, like the caller, draws piece indices from next_ until they run out or a piece has
 * thrown. The pieces themselves run outside the lock. Calls of run() on one crew must not overlap,
 * and a piece must not call run() on its own crew, since they share one set of job fields.
 */
#include "platform/work_crew.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace korva::platform {

WorkCrew::WorkCrew(unsigned helpers) : helpers_(helpers) {}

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
  // workers() can therefore shrink at the first job with several pieces, but never grow: state
  // sized by it beforehand stays large enough.
  helpers_ = static_cast<unsigned>(threads_.size());
}

void WorkCrew::helperLoop(unsigned worker) {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    jobReady_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    // Counted under the same lock that saw the new generation, so run() cannot find busy_ at 0 and
    // drop work_ while this helper may still use it.
    ++busy_;
    lock.unlock();
    takePieces(worker);
    lock.lock();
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
  if (pieces <= 1 || helpers_ == 0) {
    for (std::size_t piece = 0; piece < pieces; ++piece) work(piece, 0);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    work_ = &work;
    pieces_ = pieces;
    next_ = 0;
    failure_ = nullptr;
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
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace korva::platform
