#!/bin/sh
# check_oct_exports.sh NM MODULE NAME
# An Octave function file exports its installer G<NAME> and nothing else, and
# takes none of the MEX functions it calls from Octave's libraries: its own
# binding answers them.
set -eu
nm=$1
module=$2
name=$3
defined=$("$nm" -D --defined-only "$module" | awk '{print $3}')
undefined=$("$nm" -D --undefined-only "$module" | awk '{print $2}' | sed 's/@.*//')
status=0
[ "$defined" = "G$name" ] || { echo "$module: exports" $defined "instead of G$name alone"; status=1; }
if echo "$undefined" | grep -Eq '^(mx|mex)[A-Z]'; then
  echo "$module: takes MEX functions from the host:"; echo "$undefined" | grep -E '^(mx|mex)[A-Z]'; status=1
fi
if ! "$nm" "$module" | grep -Eq ' t mexFunction$'; then
  echo "$module: holds no gateway of its own"; status=1
fi
[ $status -eq 0 ] && echo "$module: exports G$name alone, binds its MEX calls itself"
exit $status
