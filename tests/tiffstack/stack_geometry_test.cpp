/*
 * Tests the stack probe: a search that finds how many directories a TIFF chain holds by asking
 * whether single indices exist, a directory chain reader that works on the raw descriptor in
 * blocks of a chosen size, the geometry taken from the first directory, and the ImageJ "images="
 * count that may replace the directory count. It also checks that libtiff messages stay silent
 * only during a call, and the POSIX and Windows rules for expanding "~" and variable references in
 * paths. Helpers in the anonymous namespace open and count a file, and rewrite directory links of
 * a classic little-endian file in place to cut or loop its chain.
 */
#include "stack_probe.hpp"

#include <gtest/gtest.h>
#include <tiffio.h>

#ifndef _WIN32
#include <pwd.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module_test.hpp"
#include "tiff_fixtures.hpp"

using volkit::Array;
using tiff_fixtures::handles_on;
using tiff_fixtures::ScopedHome;
using tiff_fixtures::ScopedVariable;
using tiff_fixtures::Stack;
using tiff_fixtures::TempDir;
using tiff_fixtures::unset_variable;
using volkit::SliceCount;
using volkit::TiffHandle;
using volkit::system::PathStyle;

namespace {

// Directory chains read a block of this many bytes at a time: tiny blocks
// make every field cross block borders, the usual size crosses few.
constexpr size_t kBlockSizes[] = {7, volkit::DirectoryChain::kBlockBytes};

// Counts through DirectoryChain alone, not readStackGeometry, so the block size can be chosen; the
// handle stays open for the whole search because the chain reads through its descriptor.
SliceCount count_file(const std::string& path, size_t block_bytes) {
    const TiffHandle handle = openStackFile(path.c_str());
    // Throwing makes a file the fixtures failed to write show up as a test error rather than a
    // chain built on an invalid descriptor.
    if (!handle) throw std::runtime_error("cannot open " + path);
    volkit::DirectoryChain chain(TIFFFileno(handle.get()), block_bytes);
    return volkit::search_slice_count([&chain](uint32_t index) { return chain.exists(index); });
}

// Ownership of the handle moves into readStackGeometry, which receives it by value.
StackGeometry probe_file(const std::string& path) {
    TiffHandle handle = openStackFile(path.c_str());
    if (!handle) throw std::runtime_error("cannot open " + path);
    return readStackGeometry(std::move(handle));
}

// Points the link of directory `from` (of a little-endian classic file) at
// a byte offset.
void relink(const std::string& path, tdir_t from, uint32_t target) {
    // libtiff only finds where the directory starts; it is closed before the raw edit so that no
    // libtiff state covers the bytes changed below.
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    ASSERT_TRUE(TIFFSetDirectory(tiff, from));
    const uint64_t at = TIFFCurrentDirOffset(tiff);
    TIFFClose(tiff);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char count[2];
    file.seekg(static_cast<std::streamoff>(at));
    file.read(reinterpret_cast<char*>(count), 2);
    // A classic directory is a 2-byte entry count, 12 bytes per entry, then the 4-byte link to the
    // next one; a directory at offset 8 with 10 entries has its link at 8 + 2 + 120 = 130.
    const uint64_t link = at + 2 + 12 * (count[0] | count[1] << 8);
    // The target is stored low byte first, as the little-endian layout expects; a target of 0 ends
    // the chain at this directory.
    const unsigned char bytes[4] = {static_cast<unsigned char>(target), static_cast<unsigned char>(target >> 8),
                                    static_cast<unsigned char>(target >> 16), static_cast<unsigned char>(target >> 24)};
    file.seekp(static_cast<std::streamoff>(link));
    file.write(reinterpret_cast<const char*>(bytes), 4);
    ASSERT_TRUE(file.good());
}

// Offsets of classic files fit in 32 bits, which is what relink writes.
uint32_t directory_offset(const std::string& path, tdir_t index) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    TIFFSetDirectory(tiff, index);
    const auto offset = static_cast<uint32_t>(TIFFCurrentDirOffset(tiff));
    TIFFClose(tiff);
    return offset;
}



}  // namespace

// The counts sit on both sides of powers of eight and two and of the 32768 and 65536 limits, so
// every branch of the growing and halving steps is reached.
TEST(SliceSearch, CountsExactlyWithinTwentyOneProbes) {
    const uint32_t counts[] = {1,    2,    7,    8,     9,     63,    64,    65,    100,   511,   512,  513,
                               4095, 4096, 4097, 32767, 32768, 32769, 40000, 65535, 65536, 65537, 70000};
    for (const uint32_t n : counts) {
        SCOPED_TRACE(n);
        int probes = 0;
        const SliceCount count = volkit::search_slice_count([&](uint32_t index) {
            ++probes;
            return index < n;
        });
        // The count stops at 65536, so 65537 and 70000 both report 65536, while anything above
        // 32768 sets manySlices.
        EXPECT_EQ(count.slices, std::min<uint32_t>(n, 65536));
        EXPECT_EQ(count.manySlices, n > 32768);
        EXPECT_LE(probes, 21);
    }
}

// Traced: indices 1 and 8 exist, 64 does not, so the count lies between 9 and 64; halving tries
// 36, 22, 15, 11 and 9, all missing, which leaves index 8 as the last one present and 9 slices.
TEST(SliceSearch, NineDirectoriesAreProbedGrowingThenHalving) {
    const TempDir dir;
    const std::string path = dir.stack("nine.tif", Stack{9});
    const TiffHandle handle = openStackFile(path.c_str());
    ASSERT_TRUE(handle);
    volkit::DirectoryChain chain(TIFFFileno(handle.get()));
    std::vector<uint32_t> probes;
    const SliceCount count = volkit::search_slice_count([&](uint32_t index) {
        probes.push_back(index);
        return chain.exists(index);
    });
    EXPECT_EQ(probes, (std::vector<uint32_t>{1, 8, 64, 36, 22, 15, 11, 9}));
    EXPECT_EQ(count.slices, 9u);
    EXPECT_FALSE(count.manySlices);
}

TEST(DirectoryCount, SmallStacksInEveryLayoutAndBlockSize) {
    const TempDir dir;
    // In libtiff modes "l" and "b" pick the byte order and "8" picks BigTIFF.
    const char* modes[] = {"wl", "wb", "w8l", "w8b"};  // classic and BigTIFF, each byte order
    for (const char* mode : modes) {
        for (const uint32_t pages : {1u, 2u, 8u, 9u, 64u, 65u, 100u}) {
            Stack stack{pages};
            stack.mode = mode;
            const std::string path = dir.stack(std::string(mode) + "_" + std::to_string(pages) + ".tif", stack);
            // The count is also taken through the libtiff handle; the temporary handle lives until
            // the end of the full statement.
            EXPECT_EQ(countStackSlices(openStackFile(path.c_str()).get()).slices, pages);
            for (const size_t block_bytes : kBlockSizes) {
                SCOPED_TRACE(path + " blocks of " + std::to_string(block_bytes));
                const SliceCount count = count_file(path, block_bytes);
                EXPECT_EQ(count.slices, pages);
                EXPECT_FALSE(count.manySlices);
            }
        }
    }
}

// The big file is written once here and serves the core and the gateway;
// the smaller ones are copies of it with the chain cut short.
TEST(DirectoryCount, LargeStacksStopAt65536AndAnnounceThemselves) {
    // Writing 70000 pages is slow, so each smaller case copies this file and cuts its chain
    // instead.
    const TempDir dir;
    const std::string full = dir.stack("70000.tif", Stack{70000});
    const auto cut_after = [&](uint32_t pages) {
        const std::string path = dir.file(std::to_string(pages) + ".tif");
        std::filesystem::copy_file(full, path);
        // A zero link after directory pages - 1 leaves exactly `pages` directories, indices 0 to
        // pages - 1.
        relink(path, static_cast<tdir_t>(pages - 1), 0);
        return path;
    };
    struct Case {
        std::string path;
        uint64_t slices;
        bool many;
    } cases[] = {{cut_after(32768), 32768, false}, {cut_after(32769), 32769, true}, {full, 65536, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (const size_t block_bytes : {size_t{64}, volkit::DirectoryChain::kBlockBytes}) {
            const SliceCount count = count_file(c.path, block_bytes);
            EXPECT_EQ(count.slices, c.slices);
            EXPECT_EQ(count.manySlices, c.many);
        }
        // The gateway returns one row of height, width and slice count, here 1, 1 and the count,
        // and prints the notice only for the flagged cases.
        const auto result = cached_module("tiff_stack_dims").call(1, {Array::char_row(c.path)});
        const auto& outputs = expect_success(result);
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].values(), (std::vector<double>{1, 1, static_cast<double>(c.slices)}));
        EXPECT_EQ(result.printed, c.many ? "Number of slices > 32768\n" : "");
    }
}

TEST(DirectoryChain, LoopsAndBrokenLinksEndTheChain) {
    const TempDir dir;
    const std::string original = dir.stack("five.tif", Stack{5});
    const auto copy = [&](const std::string& name) {
        const std::string path = dir.file(name);
        std::filesystem::copy_file(original, path);
        return path;
    };
    // Traced through each case: 0-1-2-3-4 then back to 2 gives 5; 0-1-2 then back to 0 gives 3; 0
    // to 3 then 3 again gives 4.
    const std::string loop_back = copy("loop_back.tif");  // 4 -> 2: five distinct directories
    relink(loop_back, 4, directory_offset(loop_back, 2));
    const std::string loop_to_first = copy("loop_first.tif");  // 2 -> 0
    relink(loop_to_first, 2, directory_offset(loop_to_first, 0));
    const std::string self_loop = copy("self.tif");  // 3 -> 3
    relink(self_loop, 3, directory_offset(self_loop, 3));
    // A link past the end of the file or into its last byte counts only the directories reached
    // before it: 2 and 4.
    const std::string outside = copy("outside.tif");  // 1 -> beyond the end of the file
    relink(outside, 1, static_cast<uint32_t>(std::filesystem::file_size(outside) + 100));
    const std::string tail = copy("tail.tif");  // 3 -> too close to the end to hold a count
    relink(tail, 3, static_cast<uint32_t>(std::filesystem::file_size(tail) - 1));
    struct Case {
        std::string path;
        uint64_t slices;
    } cases[] = {{loop_back, 5}, {loop_to_first, 3}, {self_loop, 4}, {outside, 2}, {tail, 4}};
    for (const Case& c : cases) {
        for (const size_t block_bytes : kBlockSizes) {
            SCOPED_TRACE(c.path);
            EXPECT_EQ(count_file(c.path, block_bytes).slices, c.slices);
        }
    }
}

TEST(StackGeometry, SizesComeFromTheFirstDirectory) {
    const TempDir dir;
    // Stack takes pages, then width, then height.
    Stack page{1, 640, 480};
    const StackGeometry one = probe_file(dir.stack("page.tif", page));
    EXPECT_EQ(one.height, 480u);
    EXPECT_EQ(one.width, 640u);
    EXPECT_EQ(one.slices, 1u);
    EXPECT_FALSE(one.manySlices);
    Stack stack{3, 7, 5};
    // A big-endian BigTIFF checks that the sizes are read for that layout too.
    stack.mode = "w8b";
    const StackGeometry three = probe_file(dir.stack("stack.tif", stack));
    EXPECT_EQ(three.height, 5u);
    EXPECT_EQ(three.width, 7u);
    EXPECT_EQ(three.slices, 3u);
}

#ifndef _WIN32
// How often the file at `path` is opened while `probe` runs.
template <class Probe>
int opens_during(const std::string& path, Probe probe) {
    // Non-blocking, so draining the queue after the probe stops at an empty queue instead of
    // waiting for an event.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, path.c_str(), IN_OPEN) < 0) throw std::runtime_error("no inotify");
    probe();
    int opens = 0;
    alignas(inotify_event) char events[4096];
    // Each record is an inotify_event header followed by len bytes of name, so the next record
    // starts header-size plus len further on; every record counts as one open.
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(sizeof(inotify_event)) +
                                            reinterpret_cast<const inotify_event*>(events + at)->len) {
            ++opens;
        }
    }
    close(watch);
    return opens;
}
#endif

// The ImageJ count replaces the 3 directories only when the description carries the case-sensitive
// "ImageJ" mark and the count lies from 1 to 4294967295; imageJImGetZ reports the raw value that
// was parsed, which may be 0, negative or saturated.
TEST(StackGeometry, OnlyAnImageJCountInRangeReplacesTheDirectoryCount) {
    const TempDir dir;
    struct Case {
        const char* description;
        uint64_t slices;
        int64_t images;  // what imageJImGetZ reads
    } cases[] = {
        {"ImageJ=1.54f\nimages=120\nslices=120\nloop=false\n", 120, 120},
        {"ImageJ=1.54f\nimages=0\n", 3, 0},
        {"images=120\n", 3, 0},                     // not written by ImageJ
        {"ImageJ=1.54f\nimages=-5\n", 3, -5},       // no count, not a huge one
        {"ImageJ=1.54f\nslices=7\n", 3, 0},         // no image count at all
        {"ImageJ\nimages= \t42 frames\n", 42, 42},  // strtol skips blanks, stops at the first non-digit
        {"ImageJ\nimages=x12\n", 3, 0},
        {"imagej\nimages=9", 3, 0},                           // the mark is case-sensitive
        {"ImageJ\nimages=4294967295\n", 4294967295, 4294967295},  // the largest count taken
        {"ImageJ\nimages=4294967296\n", 3, 4294967296},
        {"ImageJ\nimages=99999999999999999999\n", 3, INT64_MAX},  // strtol saturates
        {"ImageJ\nimages=-99999999999999999999\n", 3, INT64_MIN},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Stack stack{3};
        stack.description = c.description;
        const std::string path = dir.stack("imagej" + std::to_string(index++) + ".tif", stack);
        EXPECT_EQ(imageJImGetZ(path.c_str()), c.images);
        EXPECT_EQ(volkit::imagej_image_count(c.description), c.images);
        EXPECT_EQ(probe_file(path).slices, c.slices);
        // No descriptor or map of the file may outlive the probe.
        EXPECT_EQ(handles_on(path), 0);
    }
    const std::string plain = dir.stack("plain.tif", Stack{3});
    EXPECT_FALSE(isImageJIm(plain.c_str()));
    EXPECT_TRUE(isImageJIm(dir.file("imagej0.tif").c_str()));
    EXPECT_EQ(probe_file(plain).slices, 3u);
    // A file that cannot be opened is not ImageJ and has no count.
    EXPECT_FALSE(isImageJIm(dir.file("missing.tif").c_str()));
    EXPECT_EQ(imageJImGetZ(dir.file("missing.tif").c_str()), 0);
#ifndef _WIN32
    // The description is read from the handle the probe already holds.
    const std::string imagej = dir.file("imagej0.tif");
    // Exactly one open: the probe does not reopen the file to read its description.
    EXPECT_EQ(opens_during(imagej, [&] { EXPECT_EQ(probe_file(imagej).slices, 120u); }), 1);
#endif
}

// ImageJ writes one key=value pair per line, and no images= line for a
// single image, so "images=" counts only where a line starts: at the start
// of the description or after CR, LF or CR LF. After a blank or a tab it is
// inside a value, such as a unit the user typed.
TEST(StackGeometry, ImagesCountsOnlyAtTheStartOfALine) {
    // Counts from "images=" appear only right after the start of the text, LF or CR, never after a
    // blank, a tab or other letters such as "nimages=".
    const struct {
        const char* description;
        int64_t images;
    } cases[] = {
        {"ImageJ=1.54f\nimages=120\nslices=120\nloop=false\n", 120},
        {"images=6\nImageJ=1.54f\n", 6},  // at the very start
        {"ImageJ=1.54f\r\nimages=8\r\n", 8},
        {"ImageJ=1.54f\rimages=8\r", 8},
        {"ImageJ=1.53t\nunit=images=7\n", 0},  // units the user typed
        {"ImageJ=1.53t\nunit=ImageJ images=7\n", 0},
        {"ImageJ=1.53t\nunit=ImageJ\timages=7\n", 0},
        {"ImageJ=1.53t\nunit=ImageJ images=7\nimages=5\nslices=5\n", 5},
        {"ImageJ=1.53t\nnimages=4\n", 0},
        {"ImageJ\timages=11", 0},
        {"ImageJ=1.54f images=9", 0},
    };
    // These cases use the parser only; the files below check what the probe makes of such
    // descriptions.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(volkit::imagej_image_count(c.description), c.images);
    }
    // A one-page file keeps its one slice; so does a 48-bit RGB page, which
    // ImageJ opens as a composite of three channels but writes no count for.
    const TempDir dir;
    // A bogus "images=7" inside a unit must not turn one page, grey or 48-bit RGB, into seven
    // slices.
    int index = 0;
    for (const char* unit : {"ImageJ=1.53t\nunit=images=7\n", "ImageJ=1.53t\nunit=ImageJ images=7\n"}) {
        for (const bool rgb48 : {false, true}) {
            SCOPED_TRACE(unit);
            Stack stack{1, 5, 4};
            stack.description = unit;
            stack.rgb48 = rgb48;
            const StackGeometry geometry = probe_file(dir.stack("page" + std::to_string(index++) + ".tif", stack));
            EXPECT_EQ(geometry.height, 4u);
            EXPECT_EQ(geometry.width, 5u);
            EXPECT_EQ(geometry.slices, 1u) << "rgb48 " << rgb48;
        }
    }
}

// The handlers in place stand for a host library's own: they must not run
// during a call, and must be back in place after it.
TEST(StackGeometry, LibtiffMessagesAreSilencedForTheCallOnly) {
    // The private tag makes libtiff warn when the file is opened, and the missing file makes it
    // fail, so both would reach the host handlers if they were not silenced.
    const TempDir dir;
    Stack stack{2};
    stack.private_tag = true;
    const std::string path = dir.stack("private.tif", stack);
    const std::string missing = dir.file("missing.tif");
    tiff_fixtures::HostHandlers host;
    EXPECT_EQ(probe_file(path).slices, 2u);
    EXPECT_FALSE(openStackFile(missing.c_str()));
    EXPECT_FALSE(isImageJIm(missing.c_str()));
    EXPECT_FALSE(cached_module("tiff_stack_dims").call(1, {Array::char_row(path)}).failed);
    // Two arguments are refused by count, yet that refusal must also stay silent.
    EXPECT_TRUE(cached_module("tiff_stack_dims").call(1, {Array::char_row(path), Array::scalar(1)}).failed);
    EXPECT_TRUE(cached_module("tiff_stack_dims").call(1, {Array::char_row(missing)}).failed);
    EXPECT_EQ(host.messages(), 0);
    // Outside the calls the file does warn and the missing one does fail.
    TIFFClose(TIFFOpen(path.c_str(), "r"));
    EXPECT_EQ(host.messages(), 2);
    EXPECT_EQ(TIFFOpen(missing.c_str(), "r"), nullptr);
    EXPECT_EQ(host.messages(), 4);
    // All four handlers put in place by HostHandlers must still be there after the calls.
    EXPECT_TRUE(host.restore());
}

namespace {

// A text expand_path must refuse, and a phrase its message has to contain.
struct Refusal {
    std::string text;
    std::string problem;
};

// Every text must throw StackPathError; the message must start with the text quoted (cut to 200
// characters plus "...") and include the phrase, and failure output is cut to 80 characters.
void expect_refused(const std::vector<Refusal>& refusals, PathStyle style) {
    for (const Refusal& f : refusals) {
        try {
            volkit::expand_path(f.text, style);
            ADD_FAILURE() << "no error for " << f.text.substr(0, 80);
        } catch (const volkit::StackPathError& error) {
            const std::string message = error.what();
            const std::string shown = f.text.size() <= 200 ? f.text : f.text.substr(0, 200) + "...";
            // rfind from position 0 matches only at the start, so this tests a prefix.
            EXPECT_EQ(message.rfind("Path \"" + shown + "\" cannot be expanded: ", 0), 0u) << message.substr(0, 80);
            EXPECT_NE(message.find(f.problem), std::string::npos) << message.substr(0, 80);
        }
    }
}

}  // namespace

// Both systems' rules run everywhere; only the passwd lookups need POSIX.
TEST(ExpandTilde, ExpandsHomeFoldersAndPlainVariablesOnly) {
    // The POSIX rules run on every platform, with HOME pointed at a fresh folder.
    const TempDir home;
    const ScopedVariable scoped("HOME", home.path());
    const ScopedVariable folder("VOLKIT_TEST_FOLDER", "/data/run 1");
    const std::string h = home.path();
    struct Case {
        std::string text;
        std::string expanded;
    } cases[] = {
        {"~/stack.tif", h + "/stack.tif"},
        {"~", h},
        {"~/a b.tif", h + "/a b.tif"},                         // no splitting at blanks
        {"~/run~1/x(1);|&<>{}.tif", h + "/run~1/x(1);|&<>{}.tif"},  // a later "~" and shell characters stay
        {"~/'q' \"d\" \\n.tif", h + "/'q' \"d\" \\n.tif"},      // quotes and backslashes stay
        {"~/*.tif", h + "/*.tif"},                             // no file name patterns
        {"~/$VOLKIT_TEST_FOLDER/s.tif", h + "//data/run 1/s.tif"},
        {"~/${VOLKIT_TEST_FOLDER}s.tif", h + "//data/run 1s.tif"},
        {"~/$VOLKIT_TEST_FOLDER-x", h + "//data/run 1-x"},  // a name ends at the first other character
        {"~/price$1 $ $$ `id`.tif$", h + "/price$1 $ $$ `id`.tif$"},  // no reference: "$" stays
        {"~/%VOLKIT_TEST_FOLDER%", h + "/%VOLKIT_TEST_FOLDER%"},  // Windows references are text here
        {"/data/run~1/x.tif", "/data/run~1/x.tif"},               // "~" not at the start
        {"/data/~$VOLKIT_TEST_FOLDER", "/data/~/data/run 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(volkit::expand_path(c.text, PathStyle::kPosix), c.expanded) << c.text;

#ifndef _WIN32
    // The passwd entry for user 0 gives the home that "~root" must become.
    const passwd* root = getpwuid(0);
    ASSERT_NE(root, nullptr);
    const std::string root_home = root->pw_dir;
    EXPECT_EQ(expandTilde("~root/x.tif"), root_home + "/x.tif");
    EXPECT_EQ(expandTilde("~root"), root_home);
    // Without HOME, or with an empty one, the passwd entry tells.
    const passwd* self = getpwuid(getuid());
    ASSERT_NE(self, nullptr);
    const std::string own_home = self->pw_dir;
    {
        // Both an empty HOME and an unset one fall back to the calling user's passwd home;
        // ScopedHome puts HOME back at the end of the block, even though it was unset inside it.
        const ScopedHome empty("");
        EXPECT_EQ(expandTilde("~/x"), own_home + "/x");
        unset_variable("HOME");
        EXPECT_EQ(expandTilde("~/x"), own_home + "/x");
    }
    expect_refused({{"~volkit_no_such_user/x.tif", "there is no user \"volkit_no_such_user\""}}, PathStyle::kPosix);
#endif

    // A command substitution that ran would create this file; it must not exist afterwards.
    const std::string marker = home.file("marker");
    const ScopedVariable long_value("VOLKIT_TEST_LONG", std::string(4096, 'x'));
    std::string many_long = "~/";
    // 300 references to a 4096-byte value make 1,228,800 bytes, more than the 1,048,576 of a
    // mebibyte.
    for (int i = 0; i < 300; ++i) many_long += "$VOLKIT_TEST_LONG";
    std::string nested_arithmetic = "~/";
    std::string nested_defaults = "~/";
    // Tens of thousands of nested openings must still end in the listed refusal.
    for (int i = 0; i < 40000; ++i) nested_arithmetic += "$((";
    for (int i = 0; i < 30000; ++i) nested_defaults += "${a:-";
    nested_defaults += std::string(30000, '}');
    const char* not_set = "VOLKIT_TEST_UNSET";
    unset_variable(not_set);
    // LD_PRELOAD is compared before and after, to show that the ":=" form assigned nothing.
    const char* preload = std::getenv("LD_PRELOAD");
    const std::string preload_before = preload != nullptr ? preload : "(unset)";
    expect_refused(
        {
            {"~/$VOLKIT_TEST_UNSET/x.tif", "the variable \"VOLKIT_TEST_UNSET\" is not set"},
            {"~/${VOLKIT_TEST_UNSET}", "the variable \"VOLKIT_TEST_UNSET\" is not set"},
            {"~/${X?}", "only plain variable references $NAME and ${NAME} are allowed"},
            {"~/${LD_PRELOAD:=/tmp/evil.so}", "only plain variable references"},
            {"~/${VOLKIT_TEST_FOLDER=x}", "only plain variable references"},
            {"~/${", "only plain variable references"},
            {"~/${}", "only plain variable references"},
            {"~/${1}", "only plain variable references"},
            {nested_defaults, "only plain variable references"},
            {"~/$(touch " + marker + ")", "command and arithmetic forms $(...) are not allowed"},
            {nested_arithmetic, "command and arithmetic forms"},
            {many_long, "it expands to more than a mebibyte"},
        },
        PathStyle::kPosix);
    EXPECT_FALSE(std::filesystem::exists(marker));
    // Refusing a reference to an unset variable must not set it.
    EXPECT_EQ(std::getenv(not_set), nullptr);
    preload = std::getenv("LD_PRELOAD");
    EXPECT_EQ(preload != nullptr ? preload : "(unset)", preload_before);
}

// Windows rules also run on every platform; HOME is set to show it is ignored for "~".
TEST(ExpandTilde, WindowsRulesTakeTheProfileFolderAndPercentReferences) {
    const std::string profile = "C:\\Users\\Ana Lima";
    const ScopedVariable scoped("USERPROFILE", profile);
    const ScopedVariable folder("VOLKIT_TEST_FOLDER", "D:\\data\\run 1");
    const ScopedVariable x86("VOLKIT_TEST(X86)", "E:\\tools");
    const ScopedVariable home("HOME", "/not/used");
    struct Case {
        std::string text;
        std::string expanded;
    } cases[] = {
        {"~\\stack.tif", profile + "\\stack.tif"},
        {"~/stack.tif", profile + "/stack.tif"},
        {"~", profile},
        {"~\\%VOLKIT_TEST_FOLDER%\\s.tif", profile + "\\D:\\data\\run 1\\s.tif"},
        {"%VOLKIT_TEST_FOLDER%\\s %VOLKIT_TEST(X86)%.tif", "D:\\data\\run 1\\s E:\\tools.tif"},
        // A "%" that starts no reference stays, as do "$" and shell characters.
        {"~\\50% of 100%.tif", profile + "\\50% of 100%.tif"},
        {"~\\%1%%%-x%.tif", profile + "\\%1%%%-x%.tif"},
        {"~\\%VOLKIT_TEST_FOLDER", profile + "\\%VOLKIT_TEST_FOLDER"},
        {"~\\$HOME $(id) `id` ${X?} *.tif", profile + "\\$HOME $(id) `id` ${X?} *.tif"},
        {"C:\\data\\~x\\a.tif", "C:\\data\\~x\\a.tif"},
    };
    // Percent references expand after "~", a lone or unmatched "%" stays, and "$" forms are plain
    // text.
    for (const Case& c : cases) EXPECT_EQ(volkit::expand_path(c.text, PathStyle::kWindows), c.expanded) << c.text;
#ifdef _WIN32
    // Case-insensitive names come from the Windows environment, so this is checked only there.
    EXPECT_EQ(expandTilde("~\\%volkit_test_folder%"), profile + "\\D:\\data\\run 1");  // names ignore case
#endif

    std::string many_long = "~\\";
    const ScopedVariable long_value("VOLKIT_TEST_LONG", std::string(4096, 'x'));
    // 300 copies of the 4096-byte value again pass a mebibyte.
    for (int i = 0; i < 300; ++i) many_long += "%VOLKIT_TEST_LONG%";
    unset_variable("VOLKIT_TEST_UNSET");
    expect_refused(
        {
            {"~ana\\x.tif", "the home folders of other users (\"~ana\") are not known on Windows"},
            {"~\\%VOLKIT_TEST_UNSET%\\x.tif", "the variable \"VOLKIT_TEST_UNSET\" is not set"},
            {many_long, "it expands to more than a mebibyte"},
        },
        PathStyle::kWindows);

    // Without USERPROFILE, HOMEDRIVE and HOMEPATH; without those, no home.
    unset_variable("USERPROFILE");
    const ScopedVariable drive("HOMEDRIVE", "C:");
    const ScopedVariable path("HOMEPATH", "\\Users\\ana");
    // HOMEDRIVE and HOMEPATH are joined as they stand: "C:" and "\Users\ana" give "C:\Users\ana".
    EXPECT_EQ(volkit::expand_path("~\\x.tif", PathStyle::kWindows), "C:\\Users\\ana\\x.tif");
    unset_variable("HOMEPATH");
    // Without USERPROFILE and HOMEPATH, "~" has no home and is refused.
    expect_refused({{"~\\x.tif", "the home folder is not known"}}, PathStyle::kWindows);
}
