// A team of threads that share tasks split into numbered chunks, for cores
// whose parallel steps follow each other quickly (hundreds per call).
//
// Each thread of an OpenMP region owns a contiguous share of every task's
// chunks and runs them in order; a thread that runs out takes the chunks
// that are left in the others' shares. So a thread that the system has not
// scheduled yet, or whose virtual processor the hypervisor has taken away,
// leaves its chunks to the others, and a step ends as soon as every chunk
// has run: the caller waits only for chunks already begun. (An OpenMP join
// or barrier waits for every thread of the team, at every step.) The shares
// are the same from one task to the next, so a thread that stays on time
// runs the same chunks of consecutive tasks, whose data are then in its
// own caches.
//
// Which thread runs a chunk is left to chance, so a chunk's work must depend
// on its number only, and each chunk must write only its own outputs: then
// the results do not depend on the number of threads or on their timing.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include "streaming.hpp"

#if defined(_OPENMP)
#include <omp.h>
#endif

namespace volkit {

class WorkTeam {
public:
    // The most chunks a task can have.
    static constexpr uint32_t kMaxChunks = 0xFFFF;

    WorkTeam() = default;
    WorkTeam(const WorkTeam&) = delete;
    WorkTeam& operator=(const WorkTeam&) = delete;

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
        // A thread that claims a chunk of a share sees the task (release).
        for (int k = 0; k < threads_; ++k) {
            const uint32_t begin = static_cast<uint32_t>(uint64_t{chunks} * k / threads_);
            const uint32_t end = static_cast<uint32_t>(uint64_t{chunks} * (k + 1) / threads_);
            shares_[k].claim.store(begin << 16 | end, std::memory_order_release);
        }
        const uint32_t task = published_.load(std::memory_order_relaxed) + 1;
        published_.store(task, std::memory_order_release);  // wakes the other threads
        work_on(0);
        for (unsigned spins = 0; done_.load(std::memory_order_acquire) < chunks; ++spins) pause(spins);
        if (failed_.load(std::memory_order_relaxed)) {
            failed_.store(false, std::memory_order_relaxed);
            std::rethrow_exception(std::exchange(failure_, nullptr));
        }
    }

    // Runs body(team) on the calling thread while up to threads - 1 other
    // threads (OpenMP's) serve the team's tasks, and rethrows what body
    // threw. One thread, or no OpenMP: every task runs on the caller.
    template <class Body>
    static void with_threads(int threads, Body&& body) {
        WorkTeam team;
#if defined(_OPENMP)
        if (threads > 1) {
            std::exception_ptr failure;
#pragma omp parallel num_threads(threads)
            {
                const int k = omp_get_thread_num();
                if (k == 0) {
                    team.start(omp_get_num_threads());
                    try {
                        body(team);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    team.closed_.store(true, std::memory_order_release);
                } else {
                    team.serve(k);
                }
            }
            if (failure) std::rethrow_exception(failure);
            return;
        }
#endif
        (void)threads;
        body(team);
    }

private:
    // Sets up the shares of `count` threads and lets the others in.
    void start(int count) {
        shares_.reset(new Share[count]);
        threads_ = count;
        started_.store(true, std::memory_order_release);
    }

    // Waits a little longer at each call: a few spins, then handing the
    // processor to any other thread that is ready to run.
    static void pause(unsigned spins) {
        if (spins >= 64) std::this_thread::yield();
    }

    // Runs the chunks left of the current task, those of thread k's own
    // share first, then those of the others.
    void work_on(int k) {
        for (int j = 0; j < threads_; ++j) work_on_share(shares_[(k + j) % threads_].claim);
    }

    // Claims and runs the chunks left in a share. Its claim word holds the
    // next chunk and the end, and a claim is a compare-and-swap of it, so a
    // thread can claim only a chunk that no other has: even a thread that
    // read the word in a task now over, and finds the same word in the
    // current one, claims a chunk of the current task, which the word's
    // release and the claim's acquire then show it.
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

    // The loop of thread k, not the caller, until the caller is done.
    void serve(int k) {
        for (unsigned spins = 0; !started_.load(std::memory_order_acquire); ++spins) pause(spins);
        uint32_t finished = 0;  // the last task this thread found nothing left in
        unsigned spins = 0;
        while (!closed_.load(std::memory_order_acquire)) {
            const uint32_t task = published_.load(std::memory_order_acquire);
            if (task == finished) {
                pause(spins++);
                continue;
            }
            work_on(k);
            finished = task;
            spins = 0;
        }
    }

    // A thread's share of a task, on a cache line of its own: next chunk
    // << 16 | end. 32 bits, which
    // every target changes atomically without a library.
    struct alignas(kCacheLine) Share {
        std::atomic<uint32_t> claim{0};
    };

    int threads_ = 1;
    std::unique_ptr<Share[]> shares_;
    std::atomic<uint32_t> published_{0};  // the count of tasks published
    std::atomic<uint32_t> done_{0};       // its chunks that have run
    std::atomic<void (*)(void*, uint32_t)> call_{nullptr};
    std::atomic<void*> target_{nullptr};
    std::atomic<bool> started_{false}, failed_{false}, closed_{false};
    std::exception_ptr failure_;  // written by the thread that set failed_
};

}  // namespace volkit
