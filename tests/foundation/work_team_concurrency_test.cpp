// The work team: every chunk runs once, whatever the number of threads;
// outputs of one task are seen by the next; a held-up thread's chunks are
// taken by the others; exceptions reach the caller, and the team goes on.
#include "work_team.hpp"

#include <gtest/gtest.h>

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

}  // namespace
