#!/bin/sh
# check_matlab_link.sh MODULE GENERATION
# A module linked as MATLAB's mex links it exports mexFunction and exactly one
# mexfilerequiredapiversion under the symbol version MEX, nothing else, and
# links the size-bearing functions of its generation only.
set -eu
here=$(dirname "$0")
"$here/check_exports.sh" elf nm "$1" "$2"
count=$(nm -D --defined-only "$1" | awk '{print $3}' | grep -cx 'mexfilerequiredapiversion@@MEX' || true)
if [ "$count" -ne 1 ]; then
  echo "$1: $count definitions of mexfilerequiredapiversion@@MEX, expected exactly one"
  exit 1
fi
echo "$1: one version export, from the host's version source"
