// Every error of every function, as tests/error_table.tsv lists it, raised
// through the embedded host with its identifier and exact message, leaking
// nothing. The Octave and Python suites read the same table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "module_test.hpp"

using volkit::Array;

namespace {

// One usable row of the table. line is the file line, for traces; outputs is the requested output
// count; arguments holds space-separated tokens or -; on names the platform the row applies to.
struct TableRow {
    int line;
    std::string function;
    int outputs;
    std::string arguments;
    std::string identifier;
    std::string message;
    std::string on;
};

// std::getline yields an empty part between two adjacent separators but none after a trailing one,
// so a line ending in a tab counts one column fewer.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

// "\n" in a message and "\0" in a text argument stand for the characters.
std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only \n and \0 are recognised; any other backslash, or one at the very end, is copied as
        // it stands, and a \0 stays inside the std::string.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '0')) {
            out += text[++i] == 'n' ? '\n' : '\0';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<TableRow> read_table() {
    std::ifstream file(ERROR_TABLE);
    EXPECT_TRUE(file) << "cannot read " << ERROR_TABLE;
    std::vector<TableRow> rows;
    int line = 0;
    // line counts every line, blank and comment lines too, so traces point at the real file line.
    for (std::string text; std::getline(file, text);) {
        ++line;
        if (text.empty() || text[0] == '#') continue;
        const std::vector<std::string> columns = split(text, '\t');
        // A malformed row is reported and skipped, so one bad line does not hide the rows after
        // it.
        if (columns.size() != 6) {
            ADD_FAILURE() << ERROR_TABLE << ":" << line << ": " << columns.size() << " columns, not 6";
            continue;
        }
        rows.push_back(
            {line, columns[0], std::stoi(columns[1]), columns[2], columns[3], unescape(columns[4]), columns[5]});
    }
    return rows;
}

// One argument in the table's notation: a number, 'text', or class:MxN...[=value].
Array table_argument(const std::string& token) {
    if (token.size() >= 2 && token.front() == '\'' && token.back() == '\'') {
        return Array::char_row(unescape(token.substr(1, token.size() - 2)));
    }
    const size_t colon = token.find(':');
    // A token without a colon is a scalar read by strtod, which gives 0 for text it cannot parse.
    if (colon == std::string::npos) return Array::scalar(std::strtod(token.c_str(), nullptr));
    static const std::map<std::string, mxClassID> classes = {{"double", mxDOUBLE_CLASS}, {"complex", mxDOUBLE_CLASS},
                                                             {"single", mxSINGLE_CLASS}, {"logical", mxLOGICAL_CLASS},
                                                             {"int16", mxINT16_CLASS},   {"int32", mxINT32_CLASS}};
    const std::string class_name = token.substr(0, colon);
    const size_t equals = token.find('=', colon);
    const double value = equals == std::string::npos ? 0.0 : std::strtod(token.c_str() + equals + 1, nullptr);
    std::vector<size_t> dims;
    // With no '=', equals is npos and the length overshoots, which substr clamps to the end of the
    // token; int16:2x3=5 gives dims {2, 3} filled with 5.
    for (const std::string& d : split(token.substr(colon + 1, equals - colon - 1), 'x')) {
        dims.push_back(std::stoull(d));
    }
    // map::at throws std::out_of_range for a class the map lacks; complex shares the double class
    // and differs only in the complexity flag.
    const mxClassID class_id = classes.at(class_name);
    Array array(
        mxCreateNumericArray_730(dims.size(), dims.data(), class_id, class_name == "complex" ? mxCOMPLEX : mxREAL));
    for (size_t i = 0; i < array.numel(); ++i) {
        switch (class_id) {
            case mxDOUBLE_CLASS:
                array.data<double>()[i] = value;
                break;
            case mxSINGLE_CLASS:
                array.data<float>()[i] = static_cast<float>(value);
                break;
            case mxLOGICAL_CLASS:
                array.data<mxLogical>()[i] = value != 0;
                break;
            case mxINT16_CLASS:
                array.data<int16_t>()[i] = static_cast<int16_t>(value);
                break;
            // Of the mapped classes, only int32 reaches this branch.
            default:
                array.data<int32_t>()[i] = static_cast<int32_t>(value);
                break;
        }
    }
    return array;
}

// A row applies everywhere when on is all, otherwise only on the matching platform.
bool holds_here(const std::string& on) {
#ifdef _WIN32
    return on == "all" || on == "windows";
#else
    return on == "all" || on == "posix";
#endif
}

}  // namespace

TEST(ErrorTable, EveryErrorCarriesItsIdentifierAndMessage) {
    const std::vector<TableRow> rows = read_table();
    EXPECT_FALSE(rows.empty());
    for (const TableRow& row : rows) {
        if (!holds_here(row.on)) continue;
        SCOPED_TRACE(std::string(ERROR_TABLE) + ":" + std::to_string(row.line) + ": " + row.function + " " +
                     row.arguments);
        std::vector<Array> inputs;
        // An arguments column of - marks a call with no inputs.
        if (row.arguments != "-") {
            for (const std::string& token : split(row.arguments, ' ')) inputs.push_back(table_argument(token));
        }
        // Each row calls its own function's module with the row's output count.
        expect_errors(cached_module(row.function), {{row.outputs, inputs, row.identifier, row.message}});
    }
}
