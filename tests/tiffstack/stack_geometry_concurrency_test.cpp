// The probe beside other threads: libtiff handlers that belong to the host,
// and a file that another program rewrites while it is probed.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "module_test.hpp"
#include "stack_probe.hpp"
#include "tiff_fixtures.hpp"

using tiff_fixtures::Stack;
using tiff_fixtures::TempDir;

// Four threads probe files that make libtiff warn and fail, starting from
// handlers that stand for the host's own: none of them runs, and all of
// them are in place afterwards.
TEST(TiffMessages, ProbesOnManyThreadsLeaveTheHostHandlersInPlace) {
    const TempDir dir;
    Stack warns{3};
    warns.private_tag = true;
    const std::string warning = dir.stack("private.tif", warns);
    const std::string broken = dir.file("broken.tif");
    std::ofstream(broken) << "II*\0 not really a TIFF file";
    tiff_fixtures::HostHandlers host;

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                if (readStackGeometry(openStackFile(warning.c_str())).slices != 3) ++wrong;
                if (openStackFile(broken.c_str())) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(host.messages(), 0);
    EXPECT_TRUE(host.restore());
}

// Acquisition software rewriting a stack while it is probed: the file is cut
// to 64 KiB and written again, over and over. Every probe gives a count the
// file could have had at some moment, or cannot open it; none faults.
TEST(StackChanges, AFileRewrittenDuringTheProbeGivesACountOrAnError) {
    const TempDir dir;
    constexpr uint32_t kPages = 20000;
    const std::string original = dir.stack("original.tif", Stack{kPages});
    std::ifstream in(original, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string live = dir.file("live.tif");
    std::ofstream(live, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    std::atomic<bool> stop{false};
    std::atomic<int> rewrites{0};
    std::thread writer([&] {
        std::FILE* file = std::fopen(live.c_str(), "r+b");
        if (file == nullptr) return;
        while (!stop) {
            if (ftruncate(fileno(file), 64 * 1024) != 0 || std::fseek(file, 0, SEEK_SET) != 0) break;
            if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) break;
            ++rewrites;
        }
        std::fclose(file);
    });

    const volkit::Module module = load_module("tiff_stack_dims");
    int counted = 0;
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        if (volkit::TiffHandle handle = openStackFile(live.c_str())) {
            const StackGeometry geometry = readStackGeometry(std::move(handle));
            EXPECT_EQ(geometry.width, 1u);
            EXPECT_EQ(geometry.height, 1u);
            EXPECT_GE(geometry.slices, 1u);
            EXPECT_LE(geometry.slices, kPages);
            ++counted;
        } else {
            ++refused;
        }
        const auto result = module.call(1, {volkit::Array::char_row(live)});
        if (result.failed) {
            EXPECT_EQ(result.identifier, "tiff:inputError");
        } else {
            const std::vector<double> values = result.outputs.at(0).values();
            ASSERT_EQ(values.size(), 3u);
            EXPECT_GE(values[2], 1);
            EXPECT_LE(values[2], kPages);
        }
    }
    stop = true;
    writer.join();
    EXPECT_GT(rewrites, 0);
    EXPECT_EQ(counted + refused, 200);
    // Left alone, the file counts in full again.
    EXPECT_EQ(readStackGeometry(openStackFile(live.c_str())).slices, kPages);
}
