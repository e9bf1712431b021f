#include "interrupts.hpp"

#include <octave/oct.h>
#include <octave/quit.h>

#include <chrono>

#include "host_unwind.hpp"

namespace volkit::octave_host {

InterruptWatch::InterruptWatch(size_t elements) {
    if (elements < kWatchFrom) return;
    watcher_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        // 20 ms: well within the quarter of a second a user waits, and no
        // measurable load while the call runs.
        while (!stop_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping_; })) {
            if (octave_signal_caught) flag_.store(true, std::memory_order_relaxed);
        }
    });
}

InterruptWatch::~InterruptWatch() {
    if (!watcher_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_one();
    watcher_.join();
}

void raise_if_interrupted(const char* function, const std::string& identifier, const std::string& message) {
    if (!is_interruption(identifier)) return;
    octave_quit();  // throws Octave's interrupt for a pending Ctrl-C
    error_with_id(identifier.c_str(), "%s: %s", function, message.c_str());
}

}  // namespace volkit::octave_host
