// Stopping a long call early. A host that can tell when its user asks to
// stop (Ctrl-C in Python or GNU Octave) gives the calls it starts a flag,
// raises the flag from its signal handler or watcher, and the cores stop at
// their next chunk or subiteration, throwing Cancelled once no worker holds
// anything: the gateway then releases what it made and raises
// "<function>:interrupted", which the host turns into its own interrupt.
//
// Cores never call a host: a core takes the calling thread's flag once, at
// entry (a CancelCheck), and its workers read that object. A call whose host
// set no flag runs to its end. Polls are relaxed loads, cheap enough for
// every chunk, and results are the same as without them when no flag rises.
#pragma once

#include <atomic>
#include <exception>

namespace volkit {

// The flag a host raises to stop the calls running under it.
using CancelFlag = std::atomic<bool>;

// Thrown by a core that stopped because its flag was raised.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Interrupted."; }
};

namespace cancellation_detail {
inline thread_local const CancelFlag* current_flag = nullptr;
}  // namespace cancellation_detail

// Makes `flag` the one that the cores started on this thread read, while
// this object lives; the previous one comes back after.
class CancelScope {
public:
    explicit CancelScope(const CancelFlag& flag) : previous_(cancellation_detail::current_flag) {
        cancellation_detail::current_flag = &flag;
    }
    ~CancelScope() { cancellation_detail::current_flag = previous_; }
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const CancelFlag* previous_;
};

// A core's view of its caller's flag, taken on the calling thread and read
// by any of the core's threads.
class CancelCheck {
public:
    CancelCheck() : flag_(cancellation_detail::current_flag) {}

    bool requested() const { return flag_ != nullptr && flag_->load(std::memory_order_relaxed); }

    // Throws Cancelled when the flag is up; call where nothing is held but
    // what unwinding releases.
    void poll() const {
        if (requested()) throw Cancelled();
    }

private:
    const CancelFlag* flag_;
};

}  // namespace volkit
