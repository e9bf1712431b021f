// Expansion of a path's leading home folder and of its variable references,
// by rules of our own: nothing in a path runs a command, changes the
// environment, splits the path at blanks or matches file names, and the work
// is linear in the path's length.
#pragma once

#include <stdexcept>
#include <string>

namespace volkit {

// A path that cannot be expanded; the message names the path and the reason.
class StackPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace volkit

// ---- Name fixed by the toolkit's documented interface (no namespace) ----

// The path with
//   - a leading "~" (up to the first "/" or the end) replaced by the home
//     folder: HOME, or the user's passwd entry when HOME is unset or empty;
//   - a leading "~user" replaced by that user's home folder;
//   - every $NAME and ${NAME} (NAME: a letter or "_", then letters, digits
//     and "_") replaced by the variable's value, taken as it is.
// Everything else stays as it is: a "~" further on, a "$" not followed by a
// name or "{", quotes, blanks and pattern characters. Throws
// volkit::StackPathError for an unknown user, an unset variable, a "${"
// that does not hold a plain name, "$(" (command or arithmetic forms), or
// when the expansion would add more than a mebibyte; the message shows the
// first 200 bytes of a longer path.
std::string expandTilde(const std::string& text);
