// Expansion of a path's leading home folder and of its variable references,
// by rules of our own: nothing in a path runs a command, changes the
// environment, splits the path at blanks or matches file names, and the work
// is linear in the path's length.
#pragma once

#include <string>

#include "system_access.hpp"
#include "volkit/tiffstack/stack_geometry.hpp"

namespace volkit {

// The path expanded by the rules of either system (expandTilde uses the
// rules of the system it runs on):
//
// POSIX
//   - a leading "~" (up to the first "/" or the end) is replaced by the home
//     folder: HOME, or the user's passwd entry when HOME is unset or empty;
//   - a leading "~user" by that user's home folder;
//   - every $NAME and ${NAME} (NAME: a letter or "_", then letters, digits
//     and "_") by the variable's value, taken as it is.
//   Everything else stays as it is: a "~" further on, a "$" not followed by
//   a name or "{", quotes, blanks and pattern characters. Errors: an unknown
//   user, a "${" that does not hold a plain name, and "$(" (command or
//   arithmetic forms).
// Windows
//   - a leading "~" (up to the first "/" or "\" or the end) is replaced by
//     USERPROFILE, or HOMEDRIVE followed by HOMEPATH when USERPROFILE is
//     unset or empty;
//   - every %NAME% (NAME: a letter or "_", then letters, digits, "_", "("
//     and ")", as in ProgramFiles(x86)) by the variable's value; names are
//     looked up as the system does, without regard to case.
//   Everything else stays as it is, a "%" that starts no such reference and
//   every "$" included. Errors: "~user" (other users' home folders are not
//   known to the probe on Windows).
// On both: throws StackPathError for an unknown home folder, an unset
// variable, or when the expansion would add more than a mebibyte; the
// message shows the first 200 bytes of a longer path.
std::string expand_path(const std::string& text, system::PathStyle style);

}  // namespace volkit
