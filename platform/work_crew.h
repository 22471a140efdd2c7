// A few threads beside the caller's for work in memory that cuts into
// independent pieces: the records of one large group of a file area put in
// order, gathered and indexed, or a large file read in parallel pieces
// where the file allows it (File::readsAtFromAnyThread).
//
// run() hands the pieces out to the caller and to the crew and returns once
// every piece is done, so the caller's code stays a sequence of steps; the
// crew's threads only ever run the pieces given them.  The threads are
// started at the first run that has more than one piece, so a task that
// only ever meets small areas starts none.  A host that gives no threads
// leaves all the work to the caller.
//
// On a shared host the helpers may get far less processor time than the
// job's length: a piece held by a helper that is not running holds up the
// whole job.  So the first job with at least two pieces per worker is
// measured (if it lasts 2 ms or more): the time its helpers waited, ready,
// for a processor (as the host's scheduler counts it, and from the job's
// start to their joining it), over the job's length, is the number of
// helpers the host does not give, and later jobs are handed to the rest
// (at least one).  Time a helper spends waiting for the disk counts as
// given.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korva::platform {

class WorkCrew {
 public:
  // `helpers` threads at most beside the caller's.
  explicit WorkCrew(unsigned helpers = helpersForHost());
  ~WorkCrew();
  WorkCrew(const WorkCrew&) = delete;
  WorkCrew& operator=(const WorkCrew&) = delete;

  // The helpers worth starting on this host: one less than its processors,
  // at most 7 (the work is bound by memory, which more threads do not
  // widen).
  [[nodiscard]] static unsigned helpersForHost();

  // The workers that may run pieces: the caller (worker 0) and the helpers.
  [[nodiscard]] unsigned workers() const { return helpers_ + 1; }
  // The helpers that take part in jobs (fewer than helpers once the first
  // measured job found the host giving less).
  [[nodiscard]] unsigned activeHelpers() const { return active_; }

  // The helpers to keep of `helpers` when together they waited
  // `helperWaits` seconds for a processor in a job of `wall` seconds.
  [[nodiscard]] static unsigned helpersGiven(double helperWaits, double wall, unsigned helpers);

  using Work = std::function<void(std::size_t piece, unsigned worker)>;
  // Calls work(piece, worker) once for every piece in [0, pieces), the
  // caller among the workers; no two calls with the same worker run at
  // once, so a worker may use state of its own (indexed by `worker`).  A
  // piece that throws stops the handing out of further pieces; run() waits
  // for those already running and throws the first exception.
  void run(std::size_t pieces, const Work& work);

 private:
  void start();
  void helperLoop(unsigned worker);
  // Takes and runs pieces of the current job until none is left.
  void takePieces(unsigned worker);

  unsigned helpers_;
  unsigned active_;        // the helpers that take part in jobs
  bool measured_ = false;  // whether the host's share was measured
  bool started_ = false;
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable jobReady_;
  std::condition_variable jobDone_;
  const Work* work_ = nullptr;
  std::size_t pieces_ = 0;
  std::size_t next_ = 0;          // the next piece to hand out
  unsigned busy_ = 0;             // helpers still in the current job
  std::uint64_t generation_ = 0;  // counts jobs, so that a helper joins each once
  std::exception_ptr failure_;
  // The least length of a job whose helpers' waits are taken as the host's
  // share, in seconds.
  static constexpr double kShortestMeasuredJob = 0.002;
  bool measuring_ = false;  // whether the current job is the measured one
  std::chrono::steady_clock::time_point jobStart_;
  double helperWaits_ = 0;  // the seconds its helpers waited for a processor
  bool waitsKnown_ = true;  // whether the host told every helper's wait
  unsigned joined_ = 0;     // the helpers that joined it
  bool stop_ = false;
};

}  // namespace korva::platform
