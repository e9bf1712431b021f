/*
 * Exercises the embedded host from two sides: arrays built directly through Array and the mx
 * functions, and calls into probe_module, whose first char argument picks the behaviour to run.
 * The array tests pin dimension normalisation, class names and sizes, zero fill, alignment of
 * large buffers and text conversion. The call tests compare volkit::live_allocations before and
 * after a call to show that failing and abandoning calls leave nothing live. They also check
 * output slots, captured printing and reloading. The gateway tests map count, type and core
 * failures to host identifiers and messages.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mex.h"
#include "mexhost.hpp"
#include "module_test.hpp"

using volkit::Array;

TEST(EmbeddedHostArrays, DimensionsFollowTheHostRules) {
    // Two of these overflow a size_t product, on 32- and 64-bit platforms alike.
    constexpr size_t kHuge = size_t{1} << (sizeof(size_t) == 8 ? 40 : 20);
    struct Case {
        std::vector<size_t> requested;
        std::vector<size_t> kept;
        size_t numel;
    } cases[] = {
        {{}, {1, 1}, 1},           {{5}, {5, 1}, 5},          {{2, 3, 1}, {2, 3}, 6},
        {{2, 3, 4, 1, 1}, {2, 3, 4}, 24}, {{0, 3, 4}, {0, 3, 4}, 0}, {{1, 1, 1, 2}, {1, 1, 1, 2}, 2},
        // Empty however long the other dimensions are, though their product overflows.
        {{0, kHuge, kHuge}, {0, kHuge, kHuge}, 0},
    };
    for (const Case& c : cases) {
        // Ones trailing past the second dimension are dropped, an empty list gives 1-by-1 and a
        // single dimension gives a column. So {2, 3, 4, 1, 1} keeps {2, 3, 4} with 24 elements,
        // and a zero anywhere must give numel 0.
        const Array array = Array::numeric(mxSINGLE_CLASS, c.requested);
        EXPECT_EQ(array.dims(), c.kept);
        EXPECT_EQ(array.numel(), c.numel);
        // The _700 accessors must report the same shape through their int-sized results.
        EXPECT_EQ(mxGetNumberOfDimensions_700(array.get()), static_cast<int>(c.kept.size()));
        EXPECT_EQ(mxGetDimensions_700(array.get())[0], static_cast<int>(c.kept[0]));
    }
    const Array matrix = Array::numeric(mxINT16_CLASS, {2, 3, 4});
    EXPECT_EQ(mxGetM(matrix.get()), 2u);
    // mxGetN folds every dimension past the first into one count: 3 * 4 = 12.
    EXPECT_EQ(mxGetN(matrix.get()), 12u);
}

TEST(EmbeddedHostArrays, ClassesAndZeroFill) {
    struct Case {
        mxClassID id;
        const char* name;
        size_t element_size;
    } cases[] = {{mxDOUBLE_CLASS, "double", 8}, {mxSINGLE_CLASS, "single", 4}, {mxLOGICAL_CLASS, "logical", 1},
                 {mxINT8_CLASS, "int8", 1},     {mxUINT16_CLASS, "uint16", 2}, {mxINT32_CLASS, "int32", 4},
                 {mxUINT64_CLASS, "uint64", 8}};
    for (const Case& c : cases) {
        const Array array = Array::numeric(c.id, {3, 5});
        EXPECT_STREQ(mxGetClassName(array.get()), c.name);
        EXPECT_TRUE(mxIsClass(array.get(), c.name));
        EXPECT_EQ(mxGetElementSize(array.get()), c.element_size);
        const auto* bytes = array.data<unsigned char>();
        // A 3-by-5 array holds 15 elements, so every byte of the buffer is checked for zero.
        for (size_t i = 0; i < 15 * c.element_size; ++i) ASSERT_EQ(bytes[i], 0);
    }
    // The numeric values of the class identifiers are pinned as well as their names.
    EXPECT_EQ(static_cast<int>(mxDOUBLE_CLASS), 6);
    EXPECT_EQ(static_cast<int>(mxSINGLE_CLASS), 7);
    EXPECT_TRUE(mxIsClass(Array::string_object("a").get(), "string"));
    EXPECT_TRUE(mxIsChar(Array::char_row("a").get()));
    EXPECT_TRUE(mxIsCell(Array::cell(1, 2).get()));
    EXPECT_TRUE(mxIsStruct(Array::structure(1, 1).get()));
    EXPECT_TRUE(mxIsComplex(Array::complex_matrix(2, 2).get()));
}

TEST(EmbeddedHostArrays, LargeArraysAreHugePageAlignedAndZero) {
#if defined(_WIN32)
    constexpr uintptr_t kAlignment = 64u << 10;  // VirtualAlloc's granularity: huge pages need privileges there
#else
    // Outside Windows, large buffers must start on a 2 MiB boundary.
    constexpr uintptr_t kAlignment = 2u << 20;
#endif
    const Array big = Array::matrix(1 << 20, 3);  // 24 MiB
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mxGetPr(big.get())) % kAlignment, 0u);
    const double* data = mxGetPr(big.get());
    // One read every 4096 doubles is one check per 32 KiB, which samples the buffer rather than
    // reading all of it.
    for (size_t i = 0; i < big.numel(); i += 4096) ASSERT_EQ(data[i], 0.0);
    const Array copy = big;  // duplicates
    EXPECT_NE(mxGetPr(copy.get()), data);
}

TEST(EmbeddedHostArrays, TextConversions) {
    // mxArrayToString returns memory the caller frees with mxFree, and nullptr for a non-char
    // array, as the next check shows.
    char* text = mxArrayToString(Array::char_row("~/stack.tif").get());
    EXPECT_STREQ(text, "~/stack.tif");
    mxFree(text);
    EXPECT_EQ(mxArrayToString(Array::scalar(1).get()), nullptr);

    // UTF-8 in, UTF-16 characters held, the same UTF-8 out; a stray byte
    // stands for its Latin-1 character.
    struct Case {
        const char* in;
        size_t characters;
        const char* out;
    };
    // characters is what mxGetN reports for the held row. Input that is not valid UTF-8 comes back
    // with each stray byte re-encoded as its own character, so out differs from in.
    for (const Case& c :
         {Case{"caf\xC3\xA9", 4, "caf\xC3\xA9"}, Case{"\xE2\x82\xAC", 1, "\xE2\x82\xAC"},
          Case{"\xF0\x9F\x98\x80", 2, "\xF0\x9F\x98\x80"}, Case{"a\xFF", 2, "a\xC3\xBF"},
          Case{"\xE2\x82", 2, "\xC3\xA2\xC2\x82"}, Case{"\xED\xA0\x80", 3, "\xC3\xAD\xC2\xA0\xC2\x80"}}) {
        const Array row = Array::char_row(c.in);
        EXPECT_EQ(mxGetN(row.get()), c.characters) << c.in;
        char* back = mxArrayToString(row.get());
        EXPECT_STREQ(back, c.out);
        mxFree(back);
    }
}

TEST(EmbeddedHostCalls, ErrorsCarryIdentifierAndMessageAndFreeTheCallsMemory) {
    const Array raise = Array::char_row("raise");
    // Counted after the argument exists, so only allocations made during the calls can change the
    // count.
    const size_t before = volkit::live_allocations();
    expect_error(cached_module("probe_module").call(1, {raise}), "probe:raised", "raised 42%");
    // An error raised without an identifier carries an empty one.
    expect_error(cached_module("probe_module").call(1, {Array::char_row("raise_plain")}), "", "plain message");
    EXPECT_EQ(volkit::live_allocations(), before);
}

TEST(EmbeddedHostCalls, MemoryNotReturnedIsReclaimedAndOutputsAreKept) {
    const Array abandon = Array::char_row("abandon");
    const size_t before = volkit::live_allocations();
    {
        // The abandon branch leaves memory unreturned, and the host reclaims it. Inside this scope
        // only the output adds one live allocation, and destroying result brings the count back
        // down.
        const auto result = cached_module("probe_module").call(1, {abandon});
        const auto& outputs = expect_success(result);
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].values(), std::vector<double>{7});
        EXPECT_EQ(volkit::live_allocations(), before + 1);
    }
    EXPECT_EQ(volkit::live_allocations(), before);
}

TEST(EmbeddedHostCalls, SlotZeroExistsWithoutOutputsAndEveryRequestedSlotComesBack) {
    // Even with no outputs requested, the call returns one slot, slot zero.
    EXPECT_EQ(expect_success(cached_module("probe_module").call(0, {Array::char_row("outputs")})).size(), 1u);
    const auto result = cached_module("probe_module").call(3, {Array::char_row("outputs")});
    ASSERT_EQ(expect_success(result).size(), 3u);
    // Slot index 2 holds the value 2.
    EXPECT_EQ(result.outputs[2].values(), std::vector<double>{2});
}

TEST(EmbeddedHostCalls, PrintingIsCaptured) {
    // Everything the module prints during the call arrives in printed, newlines included.
    EXPECT_EQ(cached_module("probe_module").call(0, {Array::char_row("print")}).printed, "answer=42\nsecond line\n");
}

TEST(EmbeddedHostCalls, CharOfStringObjectAndOfCharRow) {
    // A string object and a char row must both come back as the same char text.
    for (const Array& input : {Array::string_object("stack.tif"), Array::char_row("stack.tif")}) {
        const auto result = cached_module("probe_module").call(1, {Array::char_row("char"), input});
        ASSERT_EQ(expect_success(result).size(), 1u);
        char* text = mxArrayToString(result.outputs[0].get());
        EXPECT_STREQ(text, "stack.tif");
        mxFree(text);
    }
}

TEST(EmbeddedHostCalls, UninitialisedCreationHasTheRequestedShape) {
    // Only the class and shape are checked, since an uninitialised array's contents are not fixed.
    const auto result = cached_module("probe_module").call(1, {Array::char_row("uninit")});
    ASSERT_EQ(expect_success(result).size(), 1u);
    EXPECT_EQ(result.outputs[0].class_id(), mxSINGLE_CLASS);
    EXPECT_EQ(result.outputs[0].dims(), (std::vector<size_t>{2, 3, 4}));
}

TEST(EmbeddedHostCalls, LoadingAgainReusesTheModule) {
    // A second load of the same module must give a working handle, while a missing path makes the
    // Module constructor throw std::runtime_error.
    const volkit::Module again = load_module("probe_module");
    EXPECT_FALSE(again.call(1, {Array::char_row("ok"), Array::row({1, 2, 3})}).failed);
    EXPECT_THROW(volkit::Module("/nonexistent/none.mexa64"), std::runtime_error);
}

TEST(GatewayHelpers, CountsValidationAndCoreExceptionsBecomeHostErrors) {
    const Array ok = Array::char_row("ok");
    // Each entry is the output count, the inputs, and the expected identifier and message. The ok
    // branch wants two inputs and one output, and its values must hold at least three elements and
    // be real double. The throw and bad_alloc branches surface as probe:error and
    // probe:outOfMemory.
    expect_errors(cached_module("probe_module"),
                  {
                      {1, {ok}, "probe:wrongInputCount", "Two input required."},
                      {2, {ok, Array::row({1, 2, 3})}, "probe:wrongOutputCount", "One output required."},
                      {1,
                       {ok, Array::row({1, 2})},
                       "probe:tooFewElements",
                       "Input 2 (values) must hold at least 3 elements, but holds 2."},
                      {1,
                       {ok, Array::numeric(mxSINGLE_CLASS, {1, 3})},
                       "probe:notRealDouble",
                       "Input 2 (values) must be a real double array, not single."},
                      {1,
                       {ok, Array::complex_matrix(1, 3)},
                       "probe:notRealDouble",
                       "Input 2 (values) must be a real double array, not complex double."},
                      {1, {Array::char_row("throw"), Array::row({1, 2, 3})}, "probe:error", "core failed"},
                      {1, {Array::char_row("bad_alloc"), Array::row({1, 2, 3})}, "probe:outOfMemory", "Out of memory."},
                  });
    const auto result = cached_module("probe_module").call(1, {ok, Array::row({1, 2, 3})});
    // A valid call with the values 1, 2, 3 returns {3}.
    EXPECT_EQ(expect_success(result)[0].values(), std::vector<double>{3});
}

// A host's error raising and a host exception wrapped in HostUnwind leave
// the gateway as they came (the embedded host reports a foreign exception as
// uncaught), and nothing of the call is left.
TEST(GatewayHelpers, TheHostsOwnUnwindingPassesThroughUntouched) {
    // host_raise keeps the host's own identifier and message, while host_unwind surfaces as
    // mexhost:uncaughtException with the host's message.
    expect_errors(
        cached_module("probe_module"),
        {
            {1, {Array::char_row("host_raise"), Array::row({1, 2, 3})}, "host:raised", "raised by the host"},
            {1, {Array::char_row("host_unwind"), Array::row({1, 2, 3})}, "mexhost:uncaughtException", "host exit"},
        });
}
