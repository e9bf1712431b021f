// Fuzzes path expansion, by the rules of both systems, with arbitrary text.
// Besides the sanitizers' findings, an input fails when it changes the
// environment, or when text that starts with no "~" and holds no reference
// mark ("$", or "%" by Windows rules) comes back changed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "path_expansion.hpp"

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "path_expansion: %s\n", what);
        std::abort();
    }
}

std::string environment() {
    std::string all;
    for (char** entry = environ; *entry != nullptr; ++entry) (all += *entry) += '\n';
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Variables the dictionary names, so that references resolve.
    setenv("HOME", "/home/fuzz", 1);
    setenv("USERPROFILE", "C:\\Users\\fuzz", 1);
    setenv("FUZZ_DIR", "/data/fuzz dir", 1);
    setenv("EMPTY", "", 1);
    unsetenv("FUZZ_UNSET");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The host hands over NUL-terminated text: a path ends at its first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = text.substr(0, text.find('\0'));
    static const std::string before = environment();
    const std::pair<volkit::system::PathStyle, char> styles[] = {{volkit::system::PathStyle::kPosix, '$'},
                                                                  {volkit::system::PathStyle::kWindows, '%'}};
    for (const auto& [style, mark] : styles) {
        try {
            const std::string expanded = volkit::expand_path(path, style);
            if (path.find(mark) == std::string::npos && (path.empty() || path[0] != '~')) {
                require(expanded == path, "text without references changed");
            }
        } catch (const volkit::StackPathError&) {
        }
    }
    require(environment() == before, "the environment changed");
    return 0;
}
