// The work team: every chunk runs once, whatever the number of threads;
// outputs of one task are seen by the next; a held-up thread's chunks are
// taken by the others; exceptions reach the caller, and the team goes on; a
// call that finds the helpers taken, or asks for one thread, runs every chunk
// itself; the thread count follows OpenMP's setting.
#include "work_team.hpp"

#include <gtest/gtest.h>

#include "omp_threads.hpp"

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

using volkit::WorkTeam;

namespace {

// One thread, two, and more than the processors.
const int kThreadCounts[] = {1, 2, std::max(16, 2 * static_cast<int>(std::thread::hardware_concurrency()) + 1)};

TEST(WorkTeam, EveryChunkRunsOnceAndTheNextTaskSeesItsOutput) {
    for (int threads : kThreadCounts) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        WorkTeam::with_threads(threads, [&](WorkTeam& team) {
            for (uint32_t chunks : {0u, 1u, 2u, 3u, 7u, 1000u, WorkTeam::kMaxChunks}) {
                SCOPED_TRACE(testing::Message() << chunks << " chunks");
                std::vector<int> first(chunks, 0), second(chunks, 0);  // plain ints: each chunk writes its own
                team.run(chunks, [&](uint32_t c) { first[c] += static_cast<int>(c) + 1; });
                team.run(chunks, [&](uint32_t c) { second[c] = first[chunks - 1 - c] + 1; });
                for (uint32_t c = 0; c < chunks; ++c) {
                    ASSERT_EQ(first[c], static_cast<int>(c) + 1);
                    ASSERT_EQ(second[c], static_cast<int>(chunks - c) + 1);
                }
            }
        });
    }
}

// The first chunk to start waits until every other chunk has run: the other
// threads must take the rest of its thread's share. Without that the task
// would never end (the wait gives up after a minute, and the test fails).
TEST(WorkTeam, OtherThreadsTakeTheChunksOfAThreadHeldUp) {
    WorkTeam::with_threads(2, [&](WorkTeam& team) {
        if (team.threads() < 2) GTEST_SKIP() << "OpenMP gave one thread";
        constexpr uint32_t kChunks = 64;
        std::atomic<uint32_t> started{0}, finished{0};
        bool waited_for_all = false;
        team.run(kChunks, [&](uint32_t) {
            if (started.fetch_add(1) == 0) {
                const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                while (finished.load() < kChunks - 1 && std::chrono::steady_clock::now() < give_up) {
                    std::this_thread::yield();
                }
                waited_for_all = finished.load() == kChunks - 1;
            }
            finished.fetch_add(1);
        });
        EXPECT_TRUE(waited_for_all);
    });
}

TEST(WorkTeam, ExceptionsReachTheCaller) {
    for (int threads : kThreadCounts) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        WorkTeam::with_threads(threads, [&](WorkTeam& team) {
            EXPECT_THROW(team.run(100,
                                  [](uint32_t c) {
                                      if (c % 10 == 3) throw std::bad_alloc();
                                  }),
                         std::bad_alloc);
            // The team goes on with the next task, all of whose chunks run.
            std::vector<int> out(50, 0);
            team.run(50, [&](uint32_t c) { out[c] = 1; });
            EXPECT_EQ(std::vector<int>(50, 1), out);
        });
        EXPECT_THROW(WorkTeam::with_threads(threads, [](WorkTeam&) { throw std::runtime_error("from the body"); }),
                     std::runtime_error);
    }
}

// Whether every chunk of a task ran on the calling thread.
bool all_on_caller(volkit::WorkTeam& team) {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> ran(256);
    team.run(256, [&](uint32_t c) { ran[c] = std::this_thread::get_id(); });
    for (const std::thread::id& id : ran) {
        if (id != caller) return false;
    }
    return true;
}

TEST(WorkTeam, OneThreadRunsEveryChunkOnTheCaller) {
    WorkTeam::with_threads(1, [&](WorkTeam& team) {
        EXPECT_EQ(1, team.threads());
        EXPECT_TRUE(all_on_caller(team));
    });
}

// The helpers serve one call at a time; a call on another thread meanwhile
// runs alone instead of adding threads to the ones already busy.
TEST(WorkTeam, ACallThatFindsTheHelpersTakenRunsAlone) {
    std::atomic<bool> holding{false}, done{false};
    std::thread holder([&] {
        WorkTeam::with_threads(2, [&](WorkTeam&) {
            holding = true;
            while (!done) std::this_thread::yield();
        });
    });
    while (!holding) std::this_thread::yield();
    WorkTeam::with_threads(4, [&](WorkTeam& team) {
        EXPECT_EQ(1, team.threads());
        EXPECT_TRUE(all_on_caller(team));
    });
    done = true;
    holder.join();
    // Free again: the next call has its helpers.
    WorkTeam::with_threads(2, [&](WorkTeam& team) { EXPECT_EQ(2, team.threads()); });
}

// OMP_NUM_THREADS, omp_set_num_threads and threadpoolctl all set OpenMP's
// count for the calling thread, which a call takes as its team's size.
TEST(WorkTeam, TheDefaultThreadCountIsOpenMPs) {
#if defined(_OPENMP)
    for (int threads : {1, 3}) {
        use_threads(threads);
        EXPECT_EQ(threads, WorkTeam::default_threads());
        WorkTeam::with_threads(WorkTeam::default_threads(), [&](WorkTeam& team) { EXPECT_EQ(threads, team.threads()); });
    }
    use_all_processors();
#else
    EXPECT_EQ(1, WorkTeam::default_threads());
#endif
}

}  // namespace
