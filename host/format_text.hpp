// printf-style formatting into a std::string, for the hosts' error and
// print calls, whatever the text's length.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace volkit {

inline std::string format_text(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.pop_back();
    return text;
}

}  // namespace volkit
