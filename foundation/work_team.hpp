// A team of threads that share tasks split into numbered chunks, for every
// core that runs on several threads.
//
// Each thread of the team owns a contiguous share of every task's chunks and
// runs them in order; a thread that runs out takes the chunks that are left
// in the others' shares. The caller starts on its own share at once and
// never waits for a helper to arrive: a helper that the system has not
// scheduled yet, on a busy machine, or whose virtual processor the
// hypervisor has taken away, finds its chunks taken by the others, and a
// task ends as soon as every chunk has run: the caller waits only for
// chunks already begun. So a call is never held up by a thread it did not
// need. (An OpenMP join or barrier waits for every thread of the team, at
// every step, and OpenMP's idle threads spin.) The shares are the same from
// one task to the next, so a thread that stays on time runs the same chunks
// of consecutive tasks, whose data are then in its own caches.
//
// The helpers are threads of the process (each module linking this header
// has its own), started when a team first needs them and kept, asleep,
// between calls: idle, they take no processor time.
// One team at a time has them; a call that finds them taken, on another
// thread, runs on its own thread alone, so concurrent calls never start
// more threads than the processors the helpers were sized for. After a
// fork, the child has no helpers and each call runs on its calling thread.
//
// Which thread runs a chunk is left to chance, so a chunk's work must depend
// on its number only, and each chunk must write only its own outputs: then
// the results do not depend on the number of threads or on their timing.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "streaming.hpp"

#if defined(_OPENMP)
#include <omp.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <signal.h>
#endif

namespace volkit {

class WorkTeam {
public:
    // The most chunks a task can have.
    static constexpr uint32_t kMaxChunks = 0xFFFF;
    // The most threads a team has, the caller's included.
    static constexpr int kMaxThreads = 256;

    WorkTeam(const WorkTeam&) = delete;
    WorkTeam& operator=(const WorkTeam&) = delete;

    // The threads a call may use by default: OpenMP's count for the calling
    // thread, which OMP_NUM_THREADS, omp_set_num_threads and threadpoolctl
    // set (1 without OpenMP).
    static int default_threads() {
#if defined(_OPENMP)
        return omp_get_max_threads();
#else
        return 1;
#endif
    }

    // How many threads serve the team, the caller's included.
    int threads() const { return threads_; }

    // Runs chunk(c) once for each c in [0, chunks), chunks at most
    // kMaxChunks, and returns when all have run. If a chunk throws, the
    // chunks not begun yet are skipped, and the first exception caught is
    // rethrown here once no chunk is running.
    template <class Chunk>
    void run(uint32_t chunks, Chunk&& chunk) {
        if (threads_ == 1 || chunks <= 1) {
            for (uint32_t c = 0; c < chunks; ++c) chunk(c);
            return;
        }
        using Target = std::remove_reference_t<Chunk>;
        call_.store([](void* target, uint32_t c) { (*static_cast<Target*>(target))(c); }, std::memory_order_relaxed);
        target_.store(static_cast<void*>(&chunk), std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
        task_threads_.store(threads_, std::memory_order_relaxed);
        // A thread that claims a chunk of a share sees the task (release).
        for (int k = 0; k < threads_; ++k) {
            const uint32_t begin = static_cast<uint32_t>(uint64_t{chunks} * k / threads_);
            const uint32_t end = static_cast<uint32_t>(uint64_t{chunks} * (k + 1) / threads_);
            shares_[k].claim.store(begin << 16 | end, std::memory_order_release);
        }
        published_.fetch_add(1, std::memory_order_release);
        // Without the mutex: a helper that misses this wake-up misses this
        // task only, whose chunks the others take.
        wake_.notify_all();
        work_on(0, threads_);
        for (unsigned spins = 0; done_.load(std::memory_order_acquire) < chunks; ++spins) pause(spins);
        if (failed_.load(std::memory_order_relaxed)) {
            failed_.store(false, std::memory_order_relaxed);
            std::rethrow_exception(std::exchange(failure_, nullptr));
        }
    }

    // Runs body(team) on the calling thread, the team's tasks served by up
    // to threads - 1 helpers as well, and rethrows what body threw. One
    // thread, or the helpers busy with another call: every task runs on the
    // caller.
    template <class Body>
    static void with_threads(int threads, Body&& body) {
        if (threads > 1) {
            WorkTeam& shared = crew();
            bool taken = false;
            if (shared.taken_.compare_exchange_strong(taken, true, std::memory_order_acquire)) {
                struct Release {  // also when body throws
                    WorkTeam& team;
                    ~Release() {
                        team.threads_ = 1;
                        team.taken_.store(false, std::memory_order_release);
                    }
                } release{shared};
                shared.threads_ = 1 + shared.hire(std::min(threads, kMaxThreads) - 1);
                body(shared);
                return;
            }
        }
        WorkTeam alone;
        body(alone);
    }

private:
    WorkTeam() = default;

    // Ends the helpers: only the process's crew has any, when the process
    // ends or the library holding it is unloaded.
    ~WorkTeam() {
        {
            const std::lock_guard<std::mutex> lock(sleep_);
            closing_.store(true, std::memory_order_relaxed);
        }
        wake_.notify_all();
        for (std::thread& helper : helpers_) helper.join();
    }

    // The process's team with its helpers.
    static WorkTeam& crew() {
        static WorkTeam team;
        return team;
    }

    // Makes sure `wanted` helpers exist, as far as the system lets threads
    // start; returns how many do. Helpers take no signals, which go to the
    // host's own threads.
    int hire(int wanted) {
        if (static_cast<int>(helpers_.size()) >= wanted) return wanted;
        if (!shares_) shares_.reset(new Share[kMaxThreads]);
#if defined(__unix__) || defined(__APPLE__)
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
#endif
        try {
            while (static_cast<int>(helpers_.size()) < wanted) {
                const int k = static_cast<int>(helpers_.size()) + 1;
                // No task is running: a helper joins from the next one on,
                // however late it starts.
                const uint32_t seen = published_.load(std::memory_order_relaxed);
                helpers_.emplace_back([this, k, seen] { serve(k, seen); });
            }
        } catch (const std::system_error&) {
            // As many helpers as the system gave.
        }
#if defined(__unix__) || defined(__APPLE__)
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#endif
        return std::min(wanted, static_cast<int>(helpers_.size()));
    }

    // Waits a little longer at each call: a few spins, then handing the
    // processor to any other thread that is ready to run.
    static void pause(unsigned spins) {
        if (spins >= 64) std::this_thread::yield();
    }

    // Runs the chunks left of the current task, those of thread k's own
    // share first, then those of the others.
    void work_on(int k, int threads) {
        for (int j = 0; j < threads; ++j) work_on_share(shares_[(k + j) % threads].claim);
    }

    // Claims and runs the chunks left in a share. Its claim word holds the
    // next chunk and the end, and a claim is a compare-and-swap of it, so a
    // thread can claim only a chunk that no other has: even a thread that
    // read the word in a task now over, and finds the same word in the
    // current one, claims a chunk of the current task, which the word's
    // release and the claim's acquire then show it. Every word of a task that
    // is over is used up, so a late helper claims nothing from it.
    void work_on_share(std::atomic<uint32_t>& share) {
        uint32_t claim = share.load(std::memory_order_relaxed);
        while ((claim >> 16) < (claim & 0xFFFF)) {
            if (share.compare_exchange_weak(claim, claim + (1u << 16), std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
                run_chunk(claim >> 16);
                claim += 1u << 16;
            }
        }
    }

    void run_chunk(uint32_t c) {
        try {
            if (!failed_.load(std::memory_order_relaxed)) {
                call_.load(std::memory_order_relaxed)(target_.load(std::memory_order_relaxed), c);
            }
        } catch (...) {
            if (!failed_.exchange(true, std::memory_order_relaxed)) failure_ = std::current_exception();
        }
        // Publishes the chunk's outputs (and any failure) to the caller.
        done_.fetch_add(1, std::memory_order_release);
    }

    // The loop of helper k: each task published after `finished` joins it in, if the task
    // has a share for it. Between tasks it spins briefly, as the steps of a
    // call follow each other quickly, then sleeps.
    void serve(int k, uint32_t finished) {  // finished: the last task seen
        for (unsigned spins = 0;; ++spins) {
            const uint32_t task = published_.load(std::memory_order_acquire);
            if (task == finished) {
                if (spins < kSpinsBeforeSleep) {
                    pause(spins);
                    continue;
                }
                std::unique_lock<std::mutex> lock(sleep_);
                wake_.wait(lock, [&] {
                    return published_.load(std::memory_order_acquire) != finished ||
                           closing_.load(std::memory_order_relaxed);
                });
                if (closing_.load(std::memory_order_relaxed)) return;
                spins = 0;
                continue;
            }
            const int threads = task_threads_.load(std::memory_order_relaxed);
            if (k < threads) work_on(k, threads);
            finished = task;
            spins = 0;
        }
    }

    // About 0.1 ms of waiting for the next step before a helper sleeps.
    static constexpr unsigned kSpinsBeforeSleep = 256;

    // A thread's share of a task, on a cache line of its own: next chunk
    // << 16 | end. 32 bits, which
    // every target changes atomically without a library.
    struct alignas(kCacheLine) Share {
        std::atomic<uint32_t> claim{0};
    };

    int threads_ = 1;
    std::unique_ptr<Share[]> shares_;  // the crew's alone, for kMaxThreads
    std::atomic<uint32_t> published_{0};   // the count of tasks published
    std::atomic<int> task_threads_{1};     // the threads sharing the current task
    std::atomic<uint32_t> done_{0};        // its chunks that have run
    std::atomic<void (*)(void*, uint32_t)> call_{nullptr};
    std::atomic<void*> target_{nullptr};
    std::atomic<bool> failed_{false}, closing_{false};
    std::atomic<bool> taken_{false};  // the crew is a call's team
    std::exception_ptr failure_;  // written by the thread that set failed_

    std::mutex sleep_;  // with wake_, where idle helpers sleep
    std::condition_variable wake_;
    std::vector<std::thread> helpers_;
};

}  // namespace volkit
