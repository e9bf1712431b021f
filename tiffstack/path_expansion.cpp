/*
 * Expands a leading home folder and variable references in a path, by POSIX or Windows rules
 * according to the given style. expand_path first replaces a leading "~" or "~user" with a home
 * folder, then scans for the reference mark ("$" or "%"), copying the text between marks
 * unchanged. Each reference goes to an appender, which writes the variable's value, or the mark
 * itself, and returns the position where scanning resumes. Every error goes through refuse, which
 * throws StackPathError.
 */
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

// A path longer than 200 bytes is cut to its first 200 bytes and followed by "...", so a 5000-byte
// path still gives a short message that ends with the reason.
[[noreturn]] void refuse(const std::string& text, const std::string& reason) {
    const std::string shown = text.size() <= kShownBytes ? text : text.substr(0, kShownBytes) + "...";
    throw StackPathError("Path \"" + shown + "\" cannot be expanded: " + reason);
}

bool starts_name(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool continues_name(char c) { return starts_name(c) || (c >= '0' && c <= '9'); }
bool continues_windows_name(char c) { return continues_name(c) || c == '(' || c == ')'; }

std::string variable(const std::string& text, const std::string& name) {
    std::optional<std::string> value = volkit::system::environment_variable(name);
    if (!value) refuse(text, "the variable \"" + name + "\" is not set");
    return *value;
}

// An empty value counts as unset, so HOME="" falls through to the account lookup, and an empty
// USERPROFILE falls through to HOMEDRIVE plus HOMEPATH.
std::optional<std::string> non_empty_variable(const std::string& name) {
    std::optional<std::string> value = volkit::system::environment_variable(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

// For a bare "~", HOME is tried before the account entry; for "~user", only the account entry is
// tried.
std::string posix_home(const std::string& text, const std::string& user) {
    if (user.empty()) {
        if (std::optional<std::string> home = non_empty_variable("HOME")) return *home;
    }
    if (std::optional<std::string> home = volkit::system::account_home(user)) return *home;
    if (user.empty()) refuse(text, "the home folder is not known (HOME is not set and there is no passwd entry)");
    refuse(text, "there is no user \"" + user + "\"");
}

std::string windows_home(const std::string& text, const std::string& user) {
    if (!user.empty()) refuse(text, "the home folders of other users (\"~" + user + "\") are not known on Windows");
    if (std::optional<std::string> profile = non_empty_variable("USERPROFILE")) return *profile;
    const std::optional<std::string> drive = non_empty_variable("HOMEDRIVE");
    const std::optional<std::string> path = non_empty_variable("HOMEPATH");
    if (drive && path) return *drive + *path;
    refuse(text, "the home folder is not known (USERPROFILE, HOMEDRIVE and HOMEPATH are not set)");
}

// Appends the value of the $NAME or ${NAME} reference that starts at
// `dollar` and returns where the text goes on. A "$" that starts no
// reference is copied.
size_t append_posix_reference(const std::string& text, size_t dollar, std::string& out) {
    // A "$" followed by anything other than a name start, "{" or "(" is copied, and scanning
    // resumes just after it, so "$5" and a trailing "$" stay as they are.
    const size_t next = dollar + 1;
    const char follower = next < text.size() ? text[next] : '\0';
    size_t name_start = next;
    if (follower == '{') {
        name_start = next + 1;
    } else if (follower == '(') {
        refuse(text, "command and arithmetic forms $(...) are not allowed");
    } else if (!starts_name(follower)) {
        out += '$';
        return next;
    }
    size_t name_end = name_start;
    // The name is scanned only when its first character can start one, so "${1}" leaves the name
    // empty and is refused below.
    if (name_end < text.size() && starts_name(text[name_end])) {
        while (name_end < text.size() && continues_name(text[name_end])) ++name_end;
    }
    size_t resume = name_end;
    if (follower == '{') {
        // This refuses "${}", "${HOME" with no closing brace, and "${A-b}", whose name stops
        // before the "}".
        if (name_end == name_start || name_end >= text.size() || text[name_end] != '}') {
            refuse(text, "only plain variable references $NAME and ${NAME} are allowed");
        }
        resume = name_end + 1;
    }
    out += variable(text, text.substr(name_start, name_end - name_start));
    return resume;
}

// The same for a %NAME% reference at `percent`.
size_t append_windows_reference(const std::string& text, size_t percent, std::string& out) {
    const size_t name_start = percent + 1;
    size_t name_end = name_start;
    if (name_end < text.size() && starts_name(text[name_end])) {
        while (name_end < text.size() && continues_windows_name(text[name_end])) ++name_end;
    }
    // A "%" that does not begin a valid name closed by "%" is copied, and scanning resumes after
    // it. For "%A %B%", the first "%" is kept as text and "%B%" is then expanded.
    if (name_end == name_start || name_end >= text.size() || text[name_end] != '%') {
        out += '%';
        return name_start;
    }
    out += variable(text, text.substr(name_start, name_end - name_start));
    return name_end + 1;
}

}  // namespace

std::string volkit::expand_path(const std::string& text, PathStyle style) {
    const bool windows = style == PathStyle::kWindows;
    std::string out;
    size_t at = 0;
    // The user is the text between "~" and the first separator, so "~/data" gives an empty user
    // and "~user/x" gives "user".
    if (!text.empty() && text[0] == '~') {
        const size_t separator = text.find_first_of(windows ? "/\\" : "/");
        at = separator == std::string::npos ? text.size() : separator;
        const std::string user = text.substr(1, at - 1);
        out = windows ? windows_home(text, user) : posix_home(text, user);
    }
    const char reference_mark = windows ? '%' : '$';
    while (at < text.size()) {
        const size_t mark = text.find(reference_mark, at);
        if (mark == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, mark - at);
        at = windows ? append_windows_reference(text, mark, out) : append_posix_reference(text, mark, out);
        // The bound is checked after every reference, so the output never grows more than one
        // variable's value beyond text length plus a mebibyte.
        if (out.size() > text.size() + kMaxAddedBytes) refuse(text, "it expands to more than a mebibyte");
    }
    return out;
}

std::string expandTilde(const std::string& text) { return volkit::expand_path(text, volkit::system::kPathStyle); }
