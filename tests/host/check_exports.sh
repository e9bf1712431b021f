#!/bin/sh
# check_exports.sh FORMAT TOOL MODULE SIZES
# A module exports mexFunction (and at most its version entry points) and
# nothing else, and links the size-bearing functions of its generation only:
# 730 (64-bit sizes), 700 (32-bit sizes) or UNSUFFIXED (the oldest).
# FORMAT elf: TOOL is the target's nm; the exports carry the symbol version MEX.
# FORMAT pe:  TOOL is the target's objdump (Windows DLLs).
set -eu
format=$1
tool=$2
module=$3
sizes=$4
case $format in
  elf)
    defined=$("$tool" -D --defined-only "$module" | awk '{print $3}')
    undefined=$("$tool" -D --undefined-only "$module" | awk '{print $2}' | sed 's/@.*//')
    gateway='mexFunction@@MEX'
    allowed='MEX mexFunction@@MEX mexfilerequiredapiversion@@MEX mexVersion@@MEX' ;;
  pe)
    table=$("$tool" -p "$module")
    # Exports: the name pointer table, one "[ n] name" line each.
    defined=$(echo "$table" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p')
    # Imports: "address hint name" lines below each "DLL Name:".
    undefined=$(echo "$table" | sed -n '/^[[:space:]]*DLL Name:/,/^$/p' | awk 'NF == 3 && $2 ~ /^[0-9]+$/ {print $3}')
    gateway='mexFunction'
    allowed='mexFunction mexfilerequiredapiversion mexVersion' ;;
  *) echo "check_exports.sh: unknown format $format" >&2; exit 2 ;;
esac
status=0
echo "$defined" | grep -qx "$gateway" || { echo "$module: no $gateway"; status=1; }
for symbol in $defined; do
  case " $allowed " in
    *" $symbol "*) ;;
    *) echo "$module: exports $symbol"; status=1 ;;
  esac
done
case $sizes in
  730) foreign='_700$|^mxCreateDoubleMatrix$' ;;
  700) foreign='_730$|^mxCreateDoubleMatrix$' ;;
  UNSUFFIXED) foreign='_700$|_730$' ;;
  *) echo "check_exports.sh: unknown generation $sizes" >&2; exit 2 ;;
esac
if echo "$undefined" | grep -Eq "$foreign"; then
  echo "$module: links another generation than $sizes:"; echo "$undefined" | grep -E "$foreign"; status=1
fi
[ $status -eq 0 ] && echo "$module: exports and generation $sizes as expected"
exit $status
