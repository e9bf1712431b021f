#include "path_expansion.hpp"

#include <optional>

namespace {

using volkit::StackPathError;
using volkit::system::PathStyle;

// More cannot be a path the system opens, and a path of many long variables
// must not make the host allocate without bound.
constexpr size_t kMaxAddedBytes = size_t{1} << 20;

// A path is shown in an error up to this many bytes: enough to recognise
// it, and the reason stays in sight behind it.
constexpr size_t kShownBytes = 200;

[[noreturn]] void refuse(const std::string& text, const std::string& reason) {
    const std::string shown = text.size() <= kShownBytes ? text : text.substr(0, kShownBytes) + "...";
    throw StackPathError("Path \"" + shown + "\" cannot be expanded: " + reason);
}

bool startsName(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool continuesName(char c) { return startsName(c) || (c >= '0' && c <= '9'); }
bool continuesWindowsName(char c) { return continuesName(c) || c == '(' || c == ')'; }

std::string variable(const std::string& text, const std::string& name) {
    std::optional<std::string> value = volkit::system::environmentVariable(name);
    if (!value) refuse(text, "the variable \"" + name + "\" is not set");
    return *value;
}

std::optional<std::string> nonEmptyVariable(const std::string& name) {
    std::optional<std::string> value = volkit::system::environmentVariable(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

std::string posixHome(const std::string& text, const std::string& user) {
    if (user.empty()) {
        if (std::optional<std::string> home = nonEmptyVariable("HOME")) return *home;
    }
    if (std::optional<std::string> home = volkit::system::accountHome(user)) return *home;
    if (user.empty()) refuse(text, "the home folder is not known (HOME is not set and there is no passwd entry)");
    refuse(text, "there is no user \"" + user + "\"");
}

std::string windowsHome(const std::string& text, const std::string& user) {
    if (!user.empty()) refuse(text, "the home folders of other users (\"~" + user + "\") are not known on Windows");
    if (std::optional<std::string> profile = nonEmptyVariable("USERPROFILE")) return *profile;
    const std::optional<std::string> drive = nonEmptyVariable("HOMEDRIVE");
    const std::optional<std::string> path = nonEmptyVariable("HOMEPATH");
    if (drive && path) return *drive + *path;
    refuse(text, "the home folder is not known (USERPROFILE, HOMEDRIVE and HOMEPATH are not set)");
}

// Appends the value of the $NAME or ${NAME} reference that starts at
// `dollar` and returns where the text goes on. A "$" that starts no
// reference is copied.
size_t appendPosixReference(const std::string& text, size_t dollar, std::string& out) {
    const size_t next = dollar + 1;
    const char follower = next < text.size() ? text[next] : '\0';
    size_t nameStart = next;
    if (follower == '{') {
        nameStart = next + 1;
    } else if (follower == '(') {
        refuse(text, "command and arithmetic forms $(...) are not allowed");
    } else if (!startsName(follower)) {
        out += '$';
        return next;
    }
    size_t nameEnd = nameStart;
    if (nameEnd < text.size() && startsName(text[nameEnd])) {
        while (nameEnd < text.size() && continuesName(text[nameEnd])) ++nameEnd;
    }
    size_t resume = nameEnd;
    if (follower == '{') {
        if (nameEnd == nameStart || nameEnd >= text.size() || text[nameEnd] != '}') {
            refuse(text, "only plain variable references $NAME and ${NAME} are allowed");
        }
        resume = nameEnd + 1;
    }
    out += variable(text, text.substr(nameStart, nameEnd - nameStart));
    return resume;
}

// The same for a %NAME% reference at `percent`.
size_t appendWindowsReference(const std::string& text, size_t percent, std::string& out) {
    const size_t nameStart = percent + 1;
    size_t nameEnd = nameStart;
    if (nameEnd < text.size() && startsName(text[nameEnd])) {
        while (nameEnd < text.size() && continuesWindowsName(text[nameEnd])) ++nameEnd;
    }
    if (nameEnd == nameStart || nameEnd >= text.size() || text[nameEnd] != '%') {
        out += '%';
        return nameStart;
    }
    out += variable(text, text.substr(nameStart, nameEnd - nameStart));
    return nameEnd + 1;
}

}  // namespace

std::string volkit::expandPath(const std::string& text, PathStyle style) {
    const bool windows = style == PathStyle::Windows;
    std::string out;
    size_t at = 0;
    if (!text.empty() && text[0] == '~') {
        const size_t separator = text.find_first_of(windows ? "/\\" : "/");
        at = separator == std::string::npos ? text.size() : separator;
        const std::string user = text.substr(1, at - 1);
        out = windows ? windowsHome(text, user) : posixHome(text, user);
    }
    const char referenceMark = windows ? '%' : '$';
    while (at < text.size()) {
        const size_t mark = text.find(referenceMark, at);
        if (mark == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, mark - at);
        at = windows ? appendWindowsReference(text, mark, out) : appendPosixReference(text, mark, out);
        if (out.size() > text.size() + kMaxAddedBytes) refuse(text, "it expands to more than a mebibyte");
    }
    return out;
}

std::string expandTilde(const std::string& text) { return volkit::expandPath(text, volkit::system::kPathStyle); }
