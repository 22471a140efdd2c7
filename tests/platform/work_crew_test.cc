// The work crew: every piece once, each worker one piece at a time, the
// caller among the workers, failures carried back to the caller, and a crew
// used for many jobs in a row.
#include "platform/work_crew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korva::platform {
namespace {

TEST(WorkCrew, RunsEveryPieceOnceWithEachWorkerOnOnePieceAtATime) {
  for (unsigned helpers : {0u, 1u, 3u, 7u}) {
    WorkCrew crew(helpers);
    ASSERT_EQ(crew.workers(), helpers + 1);
    constexpr std::size_t kPieces = 400;
    std::vector<std::atomic<int>> runs(kPieces);
    std::vector<std::atomic<int>> inWorker(crew.workers());
    std::atomic<bool> overlapped{false};
    std::atomic<bool> workerOutOfRange{false};
    std::set<std::thread::id> threads;
    std::mutex threadsMutex;
    crew.run(kPieces, [&](std::size_t piece, unsigned worker) {
      if (worker >= crew.workers()) {
        workerOutOfRange = true;
        return;
      }
      if (inWorker[worker].fetch_add(1) != 0) overlapped = true;
      {
        std::lock_guard lock(threadsMutex);
        threads.insert(std::this_thread::get_id());
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      ++runs[piece];
      inWorker[worker].fetch_sub(1);
    });
    for (std::size_t k = 0; k < kPieces; ++k) ASSERT_EQ(runs[k].load(), 1) << "piece " << k;
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(workerOutOfRange);
    EXPECT_LE(threads.size(), crew.workers());
    if (helpers > 0) {
      EXPECT_GT(threads.size(), 1u) << "the helpers took no piece";
    }
  }
}

TEST(WorkCrew, KeepsTheHelpersTheHostGivesAndAtLeastOne) {
  struct Case {
    double waits, wall;
    unsigned helpers, kept;
  };
  const Case cases[] = {
      {0.0, 1.0, 7, 7},   // a quiet host
      {0.4, 1.0, 7, 7},   // less than half a helper's time lost
      {3.6, 1.0, 7, 3},   // four helpers' time waited for
      {6.9, 1.0, 7, 1},   // next to nothing given: one helper stays
      {20.0, 1.0, 7, 1},  // more than the job's length, as counts may be late
      {0.0, 1.0, 0, 0},   // no helpers to keep
      {1.0, 0.0, 3, 3},   // a job too short to tell
  };
  for (const Case& c : cases)
    EXPECT_EQ(WorkCrew::helpersGiven(c.waits, c.wall, c.helpers), c.kept) << c.waits << " " << c.helpers;
}

TEST(WorkCrew, AfterTheMeasuredJobEveryPieceStillRunsOnce) {
  // Whatever the first job measured, the later ones run every piece once on
  // the helpers kept.
  WorkCrew crew(5);
  for (int job = 0; job < 20; ++job) {
    std::vector<std::atomic<int>> runs(64);
    std::atomic<bool> outOfRange{false};
    crew.run(runs.size(), [&](std::size_t piece, unsigned worker) {
      if (worker > crew.activeHelpers()) outOfRange = true;
      ++runs[piece];
    });
    for (auto& r : runs) ASSERT_EQ(r.load(), 1) << "job " << job;
    EXPECT_FALSE(outOfRange) << "job " << job;
    EXPECT_GE(crew.activeHelpers(), 1u);
    EXPECT_LE(crew.activeHelpers(), 5u);
  }
}

TEST(WorkCrew, ASinglePieceAndAHostWithoutHelpersRunOnTheCaller) {
  const auto caller = std::this_thread::get_id();
  WorkCrew crew(4);
  std::thread::id ranOn;
  crew.run(1, [&](std::size_t, unsigned worker) {
    ranOn = std::this_thread::get_id();
    EXPECT_EQ(worker, 0u);
  });
  EXPECT_EQ(ranOn, caller);

  WorkCrew alone(0);
  std::vector<std::size_t> order;
  alone.run(5, [&](std::size_t piece, unsigned worker) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_EQ(worker, 0u);
    order.push_back(piece);
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  alone.run(0, [&](std::size_t, unsigned) { ADD_FAILURE() << "no piece to run"; });
}

TEST(WorkCrew, AFailingPieceStopsTheHandingOutAndReachesTheCaller) {
  for (unsigned helpers : {0u, 3u}) {
    WorkCrew crew(helpers);
    std::atomic<int> ran{0};
    EXPECT_THROW(crew.run(10000,
                          [&](std::size_t piece, unsigned) {
                            ++ran;
                            if (piece == 5) throw std::runtime_error("piece 5");
                          }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 10000) << "pieces went on being handed out after the failure";
    // The crew is whole afterwards.
    std::atomic<int> after{0};
    crew.run(100, [&](std::size_t, unsigned) { ++after; });
    EXPECT_EQ(after.load(), 100);
  }
}

TEST(WorkCrew, ManyShortJobsInARowEachRunWhole) {
  // Helpers that wake late for one job must find it over, not run a piece
  // of it twice or one of the next job under the old work.
  WorkCrew crew(5);
  for (int job = 0; job < 3000; ++job) {
    std::atomic<int> sum{0};
    const std::size_t pieces = 2 + static_cast<std::size_t>(job % 7);
    crew.run(pieces, [&](std::size_t piece, unsigned) { sum += static_cast<int>(piece) + job; });
    const int expected = static_cast<int>(pieces * (pieces - 1) / 2) + job * static_cast<int>(pieces);
    ASSERT_EQ(sum.load(), expected) << "job " << job;
  }
}

}  // namespace
}  // namespace korva::platform
