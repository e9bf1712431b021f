// Ctrl-C during a long call of a .oct module. Octave's SIGINT handler only
// notes the signal (octave_signal_caught); Octave acts on it when code calls
// octave_quit(), which the cores, being host-free, never do. So while a call
// on large inputs runs, a watcher thread looks at that note every few
// milliseconds and raises the call's cancellation flag: the core stops at its
// next chunk, the gateway releases what it made, and the binding then lets
// Octave handle the signal, which ends the call with Octave's interrupt.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "cancellation.hpp"

namespace volkit::octave_host {

class InterruptWatch {
public:
    // Watches only calls whose inputs hold at least this many elements in
    // all: smaller ones end sooner than the watcher thread starts.
    static constexpr size_t kWatchFrom = size_t{1} << 16;

    explicit InterruptWatch(size_t elements);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    CancelFlag flag_{false};
    CancelScope scope_{flag_};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread watcher_;
};

// For the error of a gateway stopped by a cancellation: lets Octave handle
// the pending signal, which throws its interrupt; raises the gateway's error
// if Octave finds nothing to interrupt. Returns for any other error.
void raise_if_interrupted(const char* function, const std::string& identifier, const std::string& message);

}  // namespace volkit::octave_host
