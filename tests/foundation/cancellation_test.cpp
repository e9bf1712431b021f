// Cancellation of the long-running cores: with its caller's flag raised, a
// core throws volkit::Cancelled, before doing its work or in the middle of
// it, and leaves nothing behind (the sanitizer builds check that); a flag
// raised on another thread's calls, or lowered, stops nothing. The bits of
// calls that run to their end are checked by each core's own tests.
#include "cancellation.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "volkit/gaussian/pair_blocks3.hpp"
#include "volkit/nanfill/nanfill.hpp"
#include "volkit/normality/adtest.hpp"
#include "volkit/offsets/offsets.hpp"
#include "volkit/thinning/thinning.hpp"

namespace {

using volkit::CancelFlag;
using volkit::CancelScope;
using volkit::Cancelled;

// A call of a core, made ready (its inputs and outputs allocated) for
// inputs of a given scale: 1 small, larger for longer.
using Call = std::function<void()>;
struct CoreCall {
    const char* name;
    Call (*prepare)(int scale);
};

// A solid cube one voxel inside the volume's border.
Call thin_cube(int scale) {
    const int side = 8 * scale;
    auto volume = std::make_shared<std::vector<unsigned char>>(static_cast<size_t>(side) * side * side, 0);
    for (int k = 1; k + 1 < side; ++k) {
        for (int j = 1; j + 1 < side; ++j) {
            for (int i = 1; i + 1 < side; ++i) (*volume)[(static_cast<size_t>(k) * side + j) * side + i] = 1;
        }
    }
    return [=] { thinVolume(volume->data(), side, side, side); };
}

Call sample_statistic(int scale) {
    const int32_t n = 1000 * scale * scale;
    auto x = std::make_shared<std::vector<double>>(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) (*x)[static_cast<size_t>(i)] = -4.0 + 8.0 * (i + 0.5) / n;
    return [=] { adtest_sorted_data(x->data(), n, 0.0, 1.0, 0.05, 0); };
}

Call pair_blocks(int scale) {
    const int64_t m = 100 * scale, n = 4 * scale;
    auto inputs = std::make_shared<std::vector<double>>(static_cast<size_t>(m * n), 0.5);
    auto k = std::make_shared<std::vector<double>>(static_cast<size_t>(9 * n * n), 0.0);
    return [=] {
        const double* in = inputs->data();
        pair_blocks3_fill(in, in, in, in, m, n, k->data());
    };
}

Call offsets(int scale) {
    const int32_t m = 100 * scale, n = 100 * scale;
    auto points = std::make_shared<std::vector<double>>(2 * static_cast<size_t>(m + n), 1.0);
    auto dx = std::make_shared<std::vector<double>>(static_cast<size_t>(m) * n), dy = std::make_shared<std::vector<double>>(dx->size());
    return [=] { calcDiffMatrix(dx->data(), dy->data(), points->data(), points->data() + 2 * m, m, n); };
}

Call fill(int scale) {
    const uint64_t count = uint64_t{1000} * scale * scale * scale;
    auto x = std::make_shared<std::vector<double>>(count, std::nan("")), y = std::make_shared<std::vector<double>>(count);
    return [=] {
        const double value = 0;
        fillNaN(x->data(), y->data(), count, &value, volkit::NanFillType::kDouble);
    };
}

const CoreCall kCalls[] = {{"thinVolume", thin_cube},
                           {"adtest_sorted_data", sample_statistic},
                           {"pair_blocks3_fill", pair_blocks},
                           {"calcDiffMatrix", offsets},
                           {"fillNaN", fill}};

// Small inputs, which stay on the calling thread, and larger ones, shared
// by the threads of a team.
const int kScales[] = {1, 20};

TEST(Cancellation, ARaisedFlagStopsEveryCore) {
    for (const CoreCall& call : kCalls) {
        for (int scale : kScales) {
            SCOPED_TRACE(testing::Message() << call.name << " at scale " << scale);
            CancelFlag flag{true};
            const CancelScope scope(flag);
            const Call run = call.prepare(scale);
            EXPECT_THROW(run(), Cancelled);
        }
    }
}

TEST(Cancellation, ALoweredOrAbsentFlagStopsNothing) {
    for (const CoreCall& call : kCalls) {
        SCOPED_TRACE(call.name);
        const Call run = call.prepare(kScales[1]);
        EXPECT_NO_THROW(run());
        CancelFlag flag{false};
        const CancelScope scope(flag);
        EXPECT_NO_THROW(run());
    }
}

TEST(Cancellation, AnotherThreadsFlagStopsNothing) {
    CancelFlag flag{true};
    const CancelScope scope(flag);
    for (const CoreCall& call : kCalls) {
        SCOPED_TRACE(call.name);
        const Call run = call.prepare(kScales[0]);
        std::thread other([&] { EXPECT_NO_THROW(run()); });
        other.join();
    }
}

TEST(Cancellation, ScopesNest) {
    CancelFlag raised{true}, lowered{false};
    const CancelScope outer(raised);
    {
        const CancelScope inner(lowered);
        EXPECT_FALSE(volkit::CancelCheck().requested());
    }
    EXPECT_TRUE(volkit::CancelCheck().requested());
}

// Calls that last seconds, stopped by a flag raised from another thread as
// a host's signal handler or watcher does. (How soon they stop is measured
// in bench/, not here.)
TEST(Cancellation, AFlagRaisedDuringALongCallStopsIt) {
    // Each lasts seconds to its end on one thread.
    const CoreCall long_calls[] = {{"thinVolume", [](int) { return thin_cube(40); }},
                                   {"adtest_sorted_data", [](int) { return sample_statistic(100); }},
                                   {"pair_blocks3_fill", [](int) { return pair_blocks(200); }}};
    for (const CoreCall& call : long_calls) {
        SCOPED_TRACE(call.name);
        const Call run = call.prepare(0);
        CancelFlag flag{false};
        std::thread raiser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            flag.store(true);
        });
        {
            const CancelScope scope(flag);
            EXPECT_THROW(run(), Cancelled);
        }
        raiser.join();
    }
}

}  // namespace
