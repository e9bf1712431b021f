#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "module_test.hpp"
#include "tiff_fixtures.hpp"

using mexhost::Array;
using tiff_fixtures::handlesOn;
using tiff_fixtures::ScopedHome;
using tiff_fixtures::Stack;
using tiff_fixtures::TempDir;

TEST(TiffStackDimsGateway, StringObjectAndCharRowGiveTheSameResult) {
    const TempDir dir;
    const std::string path = dir.stack("page.tif", Stack{4, 640, 480});
    const size_t before = mexhost::live_allocations();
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
    EXPECT_EQ(mexhost::live_allocations(), before);
    EXPECT_EQ(handlesOn(path), 0);
}

TEST(TiffStackDimsGateway, TildePathOpensTheFileInHome) {
    const TempDir home;
    const ScopedHome scoped(home.path());
    home.stack("stack.tif", Stack{9, 3, 2});
    const auto result = cached_module("tiff_stack_dims").call(1, {Array::char_row("~/stack.tif")});
    EXPECT_EQ(expect_success(result).at(0).values(), (std::vector<double>{2, 3, 9}));
}

TEST(TiffStackDimsGateway, InputErrors) {
    const TempDir home;
    const ScopedHome scoped(home.path());
    const std::string readable = home.stack("stack.tif", Stack{2});
    const std::string missing = home.file("missing.tif");
    const std::string marker = home.file("marker");
    const Array readableText = Array::char_row(readable);
    const char* count = "Function only accepts one input argument";
    const char* type = "The first argument must be a string";
    const char* id = "tiff:inputError";
    expect_errors(
        cached_module("tiff_stack_dims"),
        {
            {1, {}, id, count},
            {1, {Array::scalar(1)}, id, type},
            {1, {Array::cell(1, 1)}, id, type},
            {1, {Array::scalar(1), readableText}, id, type},  // the type is checked before the count
            {1, {readableText, Array::scalar(1)}, id, count},
            {1, {readableText, readableText, readableText}, id, count},
            {1, {Array::char_row(missing), Array::scalar(1)}, id, "File \"" + missing + "\" cannot be opened"},
            {1, {Array::char_row(missing)}, id, "File \"" + missing + "\" cannot be opened"},
            {1, {Array::char_row("~/missing.tif")}, id, "File \"" + missing + "\" cannot be opened"},
            {1, {Array::char_row("~/x.tif other words")}, id, "File \"" + home.file("x.tif") + "\" cannot be opened"},
            {1, {Array::char_row("")}, id, "File \"\" cannot be opened"},
            {1,
             {Array::char_row("~/$(touch " + marker + ")")},
             id,
             "Path \"~/$(touch " + marker + ")\" cannot be expanded: command substitution is not allowed"},
        });
    // A handle left open by any failed call would still be open here.
    EXPECT_EQ(handlesOn(readable), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}
