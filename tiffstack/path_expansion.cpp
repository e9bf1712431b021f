#include "path_expansion.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using volkit::StackPathError;

// More cannot be a path the system opens, and a path of many long variables
// must not make the host allocate without bound.
constexpr size_t kMaxAddedBytes = size_t{1} << 20;
// passwd entries beyond this are not home folders worth waiting for.
constexpr size_t kMaxPasswdBuffer = size_t{1} << 20;

// A path is shown in an error up to this many bytes: enough to recognise
// it, and the reason stays in sight behind it.
constexpr size_t kShownBytes = 200;

[[noreturn]] void refuse(const std::string& text, const std::string& reason) {
    const std::string shown = text.size() <= kShownBytes ? text : text.substr(0, kShownBytes) + "...";
    throw StackPathError("Path \"" + shown + "\" cannot be expanded: " + reason);
}

bool startsName(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool continuesName(char c) { return startsName(c) || (c >= '0' && c <= '9'); }

// The home folder in the passwd entry of `user`, or of the calling user when
// `user` is empty; none when there is no such entry.
std::optional<std::string> passwdHome(const std::string& user) {
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int status = user.empty()
                               ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                               : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
        if (status == ERANGE && buffer.size() < kMaxPasswdBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0 || found == nullptr || entry.pw_dir == nullptr) return std::nullopt;
        return std::string(entry.pw_dir);
    }
}

std::string homeFolder(const std::string& text, const std::string& user) {
    if (user.empty()) {
        const char* home = std::getenv("HOME");
        if (home != nullptr && *home != '\0') return home;
    }
    if (std::optional<std::string> home = passwdHome(user)) return *home;
    if (user.empty()) refuse(text, "the home folder is not known (HOME is not set and there is no passwd entry)");
    refuse(text, "there is no user \"" + user + "\"");
}

// Appends the value of the reference that starts with the "$" at `dollar`
// and returns where the text goes on. A "$" that starts no reference is
// copied.
size_t appendReference(const std::string& text, size_t dollar, std::string& out) {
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
    const std::string name = text.substr(nameStart, nameEnd - nameStart);
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) refuse(text, "the variable \"" + name + "\" is not set");
    out += value;
    return resume;
}

}  // namespace

std::string expandTilde(const std::string& text) {
    std::string out;
    size_t at = 0;
    if (!text.empty() && text[0] == '~') {
        const size_t slash = text.find('/');
        at = slash == std::string::npos ? text.size() : slash;
        out = homeFolder(text, text.substr(1, at - 1));
    }
    while (at < text.size()) {
        const size_t dollar = text.find('$', at);
        if (dollar == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, dollar - at);
        at = appendReference(text, dollar, out);
        if (out.size() > text.size() + kMaxAddedBytes) refuse(text, "it expands to more than a mebibyte");
    }
    return out;
}
