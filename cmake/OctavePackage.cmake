# cmake -DSOURCE_DIR=<root> -DOUTPUT_DIR=<dir> -P OctavePackage.cmake
#
# Makes <OUTPUT_DIR>/volkit-<version>.tar.gz in GNU Octave's package format:
#   DESCRIPTION, COPYING (the licence), INDEX
#   inst/   the help files and Contents.m with its version line
#   src/    a Makefile that runs build_mex on a copy of the sources and the
#           module table (src/volkit), so pkg install compiles each module
#           with mkoctfile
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
file(COPY ${SOURCE_DIR}/modules.txt ${SOURCE_DIR}/VERSION ${SOURCE_DIR}/Contents.m
          ${SOURCE_DIR}/build_mex.m ${SOURCE_DIR}/mex_build_commands.m
     DESTINATION ${tree})
file(COPY ${SOURCE_DIR}/host/ DESTINATION ${tree}/host FILES_MATCHING PATTERN "*.hpp" PATTERN "portable/*.h" PATTERN "portable/*.cpp"
     PATTERN embedded EXCLUDE)
get_property(modules GLOBAL PROPERTY TOOLKIT_MODULE_TABLE)
foreach(module IN LISTS modules)
  get_property(folder GLOBAL PROPERTY TOOLKIT_MODULE_${module}_FOLDER)
  get_property(sources GLOBAL PROPERTY TOOLKIT_MODULE_${module}_SOURCES)
  list(TRANSFORM sources PREPEND ${SOURCE_DIR}/${folder}/)
  file(GLOB headers ${SOURCE_DIR}/${folder}/*.hpp)
  file(COPY ${sources} ${headers} ${SOURCE_DIR}/${folder}/${module}.m DESTINATION ${tree}/${folder})
  file(COPY ${SOURCE_DIR}/${folder}/${module}.m DESTINATION ${package}/inst)
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUTPUT_DIR}/${name}.tar.gz ${name}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${OUTPUT_DIR}/${name}.tar.gz")
endif()
message(STATUS "Octave package: ${OUTPUT_DIR}/${name}.tar.gz")
