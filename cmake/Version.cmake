# The toolkit's version lives in VERSION at the root; CMake, build_mex and
# the Octave package read it from there.

# toolkit_read_version(<var> <source-dir>)
function(toolkit_read_version var source_dir)
  file(STRINGS ${source_dir}/VERSION version LIMIT_COUNT 1)
  string(STRIP "${version}" version)
  set(${var} ${version} PARENT_SCOPE)
endfunction()

# toolkit_write_contents(<source-dir> <version> <output>): Contents.m with the
# version line that MATLAB's ver reads (the second line) after its title.
function(toolkit_write_contents source_dir version output)
  file(READ ${source_dir}/Contents.m contents)
  string(REGEX REPLACE "^([^\n]*\n)" "\\1% Version ${version}\n" contents "${contents}")
  file(WRITE ${output} "${contents}")
endfunction()
