# cmake -DSOURCE_DIR=<root> -DOUTPUT_DIR=<dir> -P OctavePackage.cmake
#
# Makes <OUTPUT_DIR>/volkit-<version>.tar.gz in GNU Octave's package format:
#   DESCRIPTION, COPYING (the licence), INDEX
#   inst/   the help files and Contents.m with its version line
#   src/    a Makefile and its rules (modules.mk, one per module of the
#           module table) over a copy of the sources (src/volkit), so that
#           pkg install compiles each module with mkoctfile as an .oct
#           function file; build_mex and the table come along for .mex builds
cmake_minimum_required(VERSION 3.25)
set(PROJECT_SOURCE_DIR ${SOURCE_DIR})
include(${SOURCE_DIR}/cmake/Version.cmake)
include(${SOURCE_DIR}/cmake/Modules.cmake)
toolkit_read_version(version ${SOURCE_DIR})
toolkit_read_module_table()

set(name volkit-${version})
set(stage ${OUTPUT_DIR}/octave_package_stage)
set(package ${stage}/${name})
file(REMOVE_RECURSE ${stage})

string(TIMESTAMP VOLKIT_DATE "%Y-%m-%d" UTC)
set(VOLKIT_VERSION ${version})
configure_file(${SOURCE_DIR}/packaging/octave/DESCRIPTION.in ${package}/DESCRIPTION @ONLY)
configure_file(${SOURCE_DIR}/LICENSE ${package}/COPYING COPYONLY)
configure_file(${SOURCE_DIR}/packaging/octave/INDEX ${package}/INDEX COPYONLY)
configure_file(${SOURCE_DIR}/packaging/octave/Makefile ${package}/src/Makefile COPYONLY)
toolkit_write_contents(${SOURCE_DIR} ${version} ${package}/inst/Contents.m)

set(tree ${package}/src/volkit)
file(COPY ${SOURCE_DIR}/modules.txt ${SOURCE_DIR}/fp_flags.txt ${SOURCE_DIR}/VERSION ${SOURCE_DIR}/Contents.m
          ${SOURCE_DIR}/build_mex.m ${SOURCE_DIR}/mex_build_commands.m
     DESTINATION ${tree})
file(COPY ${SOURCE_DIR}/foundation/ DESTINATION ${tree}/foundation FILES_MATCHING PATTERN "*.hpp" PATTERN "*.cpp")
file(COPY ${SOURCE_DIR}/exactmath/ DESTINATION ${tree}/exactmath FILES_MATCHING PATTERN "*.hpp" PATTERN "*.cpp"
     PATTERN tools EXCLUDE)
file(GLOB exactmath_sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/exactmath/*.cpp)
list(TRANSFORM exactmath_sources PREPEND volkit/)
string(JOIN " " exactmath_sources ${exactmath_sources})
file(COPY ${SOURCE_DIR}/host/ DESTINATION ${tree}/host FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h"
     PATTERN "api/*.cpp" PATTERN "octave/*.cpp" PATTERN "octave/oct.map" PATTERN embedded EXCLUDE)
# One make rule per module: ../inst/<module>.oct from its gateway and core
# sources, the Octave binding and its help header, with its options.
set(rules "")
set(outputs "")
get_property(modules GLOBAL PROPERTY TOOLKIT_MODULE_TABLE)
foreach(module IN LISTS modules)
  toolkit_module_row(${module} folder gateway sources options)
  list(PREPEND sources ${gateway})
  set(copied ${sources})
  list(TRANSFORM copied PREPEND ${SOURCE_DIR}/${folder}/)
  file(GLOB headers ${SOURCE_DIR}/${folder}/*.hpp)
  file(COPY ${copied} ${headers} ${SOURCE_DIR}/${folder}/${module}.m DESTINATION ${tree}/${folder})
  file(COPY ${SOURCE_DIR}/${folder}/include DESTINATION ${tree}/${folder})
  file(COPY ${SOURCE_DIR}/${folder}/${module}.m DESTINATION ${package}/inst)
  toolkit_write_octave_help(${SOURCE_DIR}/${folder}/${module}.m ${tree}/octave_help/${module}/octave_help.h)

  list(TRANSFORM sources PREPEND volkit/${folder}/)
  string(JOIN " " sources ${sources})
  set(defines "-DVOLKIT_OCTAVE_FUNCTION=${module} -Ivolkit/${folder} -Ivolkit/${folder}/include -Ivolkit/octave_help/${module}")
  set(extra_flags "")
  set(libraries "")
  if("openmp" IN_LIST options)
    set(extra_flags " -fopenmp")
  endif()
  if("libtiff" IN_LIST options)
    set(libraries " -ltiff")
  endif()
  if("exactmath" IN_LIST options)
    string(APPEND defines " -Ivolkit/exactmath")
    string(APPEND sources " ${exactmath_sources}")
  endif()
  string(APPEND rules "../inst/${module}.oct: ${sources}\n"
         "\tCPPFLAGS=\"$(OCT_CPPFLAGS) ${defines}\" CXXFLAGS=\"$(OCT_CXXFLAGS)${extra_flags}\" \\\n"
         "\t  LDFLAGS=\"$(OCT_LDFLAGS)${extra_flags}\" $(MKOCTFILE) -o $@ ${sources} $(OCT_HOST)${libraries}\n\n")
  list(APPEND outputs ../inst/${module}.oct)
endforeach()
string(JOIN " " outputs ${outputs})
toolkit_fp_flags(gnu fp_flags)
string(JOIN " " fp_flags ${fp_flags})
file(WRITE ${package}/src/modules.mk "# Written from the module table and fp_flags.txt when the package was made.\n"
     "OCT_FP_FLAGS = ${fp_flags}\nOCT_MODULES = ${outputs}\n\n${rules}")

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUTPUT_DIR}/${name}.tar.gz ${name}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${OUTPUT_DIR}/${name}.tar.gz")
endif()
message(STATUS "Octave package: ${OUTPUT_DIR}/${name}.tar.gz")
