#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module_test.hpp"
#include "tiff_fixtures.hpp"

using tiff_fixtures::handles_on;
using tiff_fixtures::ScopedHome;
using tiff_fixtures::Stack;
using tiff_fixtures::TempDir;
using volkit::Array;

TEST(TiffStackDimsGateway, StringObjectAndCharRowGiveTheSameResult) {
    const TempDir dir;
    const std::string path = dir.stack("page.tif", Stack{4, 640, 480});
    const size_t before = volkit::live_allocations();
    for (const Array& input : {Array::char_row(path), Array::string_object(path)}) {
        for (const int nlhs : {0, 1, 2}) {  // slot 0 is filled whatever was asked for
            const auto result = cached_module("tiff_stack_dims").call(nlhs, {input});
            const auto& outputs = expect_success(result);
            ASSERT_GE(outputs.size(), 1u);
            EXPECT_EQ(outputs[0].class_id(), mxDOUBLE_CLASS);
            EXPECT_EQ(outputs[0].dims(), (std::vector<size_t>{1, 3}));
            EXPECT_EQ(outputs[0].values(), (std::vector<double>{480, 640, 4}));
            EXPECT_EQ(result.printed, "");
        }
    }
    EXPECT_EQ(volkit::live_allocations(), before);
    EXPECT_EQ(handles_on(path), 0);
}

TEST(TiffStackDimsGateway, TildePathOpensTheFileInHome) {
    const TempDir home;
    const ScopedHome scoped(home.path());
    home.stack("stack.tif", Stack{9, 3, 2});
    const auto result = cached_module("tiff_stack_dims").call(1, {Array::char_row("~/stack.tif")});
    EXPECT_EQ(expect_success(result).at(0).values(), (std::vector<double>{2, 3, 9}));
}

// A name beyond ASCII, as the host holds it (one UTF-16 unit per character),
// reaches the system as UTF-8 text (on Windows converted to the wide API).
TEST(TiffStackDimsGateway, NamesBeyondAsciiOpen) {
    const TempDir dir;
    const std::string utf8_name = "st\xC3\xA4" "ck \xCE\xBC\xE6\xA0\x88.tif";
    const std::u16string name = u"st\u00e4ck \u03bc\u6808.tif";
    std::filesystem::copy_file(dir.stack("plain.tif", Stack{3, 7, 5}),
                               std::filesystem::u8path(dir.path()) / std::filesystem::u8path(utf8_name));
    const std::u16string path = std::u16string(dir.path().begin(), dir.path().end()) + u"/" + name;
    Array text = Array::char_row(std::string(path.size(), 'x'));
    std::copy(path.begin(), path.end(), text.data<mxChar>());
    const auto result = cached_module("tiff_stack_dims").call(1, {text});
    EXPECT_EQ(expect_success(result).at(0).values(), (std::vector<double>{5, 7, 3}));
}

TEST(TiffStackDimsGateway, InputErrors) {
    const TempDir home;
    const ScopedHome scoped(home.path());
    const std::string readable = home.stack("stack.tif", Stack{2});
    const std::string missing = home.file("missing.tif");
    const std::string marker = home.file("marker");
    // A file of text makes libtiff fail after the descriptor was handed over.
    const std::string not_tiff = home.file("text.tif");
    std::ofstream(not_tiff) << "not a TIFF file\n";
    const Array readable_text = Array::char_row(readable);
    const char* count = "Function only accepts one input argument";
    const char* type = "The first argument must be a string";
    const char* id = "tiff:inputError";
    const auto cannot_open = [&](const std::string& path) {
        return ErrorCase{1, {Array::char_row(path)}, id, "File \"" + path + "\" cannot be opened"};
    };
    const auto cannot_expand = [&](const std::string& path, const std::string& reason) {
        return ErrorCase{1, {Array::char_row(path)}, id, "Path \"" + path + "\" cannot be expanded: " + reason};
    };
    std::vector<ErrorCase> cases = {
        {1, {}, id, count},
        {1, {Array::scalar(1)}, id, type},
        {1, {Array::cell(1, 1)}, id, type},
        {1, {Array::scalar(1), readable_text}, id, type},  // the type is checked before the count
        {1, {readable_text, Array::scalar(1)}, id, count},
        {1, {readable_text, readable_text, readable_text}, id, count},
        {1, {Array::char_row(missing), Array::scalar(1)}, id, "File \"" + missing + "\" cannot be opened"},
        cannot_open(missing),
        {1, {Array::char_row("~/missing.tif")}, id, "File \"" + missing + "\" cannot be opened"},
        {1, {Array::char_row("~/x.tif other words")}, id,
         "File \"" + home.file("x.tif other words") + "\" cannot be opened"},
        cannot_open(home.path()),  // a folder
        cannot_open(not_tiff),
        cannot_open(""),
    };
    // A NUL would end the path early, where it names another file; a character
    // beyond ASCII before it makes the text longer in bytes than in characters.
    const char* nul = "The path contains a NUL character";
    for (const std::string& path : {readable + std::string(1, '\0') + "b", readable + std::string(1, '\0'),
                                    std::string(1, '\0') + readable, "\xC3\xA9" + std::string(1, '\0')}) {
        cases.push_back({1, {Array::char_row(path)}, id, nul});
        cases.push_back({1, {Array::string_object(path)}, id, nul});
    }
#ifdef _WIN32
    // The null device opens, and is refused before anything is read.
    cases.push_back(cannot_open("NUL"));
    cases.push_back(cannot_expand("~/%VOLKIT_TEST_UNSET%.tif", "the variable \"VOLKIT_TEST_UNSET\" is not set"));
    // "$" means nothing in a Windows path.
    cases.push_back({1, {Array::char_row("~/$(touch marker)")}, id,
                     "File \"" + home.file("$(touch marker)") + "\" cannot be opened"});
#else
    // A FIFO without a writer would block an open for ever.
    const std::string fifo = home.file("fifo.tif");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back(cannot_open(fifo));
    cases.push_back(cannot_open("/dev/null"));
    cases.push_back(cannot_expand("~/${X?}", "only plain variable references $NAME and ${NAME} are allowed"));
    cases.push_back(cannot_expand("~/$(touch " + marker + ")", "command and arithmetic forms $(...) are not allowed"));
#endif
    expect_errors(cached_module("tiff_stack_dims"), cases);
    // A handle left open by any failed call would still be open here.
    EXPECT_EQ(handles_on(readable), 0);
    EXPECT_EQ(handles_on(not_tiff), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}
