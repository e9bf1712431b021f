# Builds every module as <name>.mex for GNU Octave by running build_mex.m in
# Octave itself, so the build script a MATLAB or Octave user runs is the one
# exercised here. The modules land in ${TOOLKIT_OCTAVE_DIR} beside their help
# files.
find_program(OCTAVE_CLI octave-cli)
find_program(MKOCTFILE mkoctfile)
if(NOT OCTAVE_CLI OR NOT MKOCTFILE)
  message(STATUS "GNU Octave with mkoctfile not found: the Octave modules are not built")
  set(TOOLKIT_HAVE_OCTAVE OFF)
  return()
endif()
set(TOOLKIT_HAVE_OCTAVE ON)

file(GLOB_RECURSE octave_module_inputs CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/foundation/*
  ${PROJECT_SOURCE_DIR}/exactmath/*
  ${PROJECT_SOURCE_DIR}/host/*.hpp
  ${PROJECT_SOURCE_DIR}/host/*.h
  ${PROJECT_SOURCE_DIR}/thinning/*
  ${PROJECT_SOURCE_DIR}/normality/*
  ${PROJECT_SOURCE_DIR}/tiffstack/*
  ${PROJECT_SOURCE_DIR}/gaussian/*
  ${PROJECT_SOURCE_DIR}/offsets/*
  ${PROJECT_SOURCE_DIR}/nanfill/*)
list(APPEND octave_module_inputs ${PROJECT_SOURCE_DIR}/modules.txt ${PROJECT_SOURCE_DIR}/fp_flags.txt ${PROJECT_SOURCE_DIR}/VERSION ${PROJECT_SOURCE_DIR}/build_mex.m
     ${PROJECT_SOURCE_DIR}/mex_build_commands.m ${PROJECT_SOURCE_DIR}/Contents.m)

set(octave_stamp ${TOOLKIT_OCTAVE_DIR}/build_mex.stamp)
add_custom_command(
  OUTPUT ${octave_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOOLKIT_OCTAVE_DIR}
  COMMAND ${OCTAVE_CLI} -q --no-history --no-gui
          --eval "addpath('${PROJECT_SOURCE_DIR}'); build_mex('${TOOLKIT_OCTAVE_DIR}')"
  COMMAND ${CMAKE_COMMAND} -E touch ${octave_stamp}
  DEPENDS ${octave_module_inputs}
  COMMENT "Building the Octave modules with build_mex.m"
  VERBATIM)
add_custom_target(octave_modules ALL DEPENDS ${octave_stamp})

# The Octave package volkit-<version>.tar.gz (pkg install), from the same
# sources and module table.
set(TOOLKIT_OCTAVE_PACKAGE ${PROJECT_BINARY_DIR}/volkit-${PROJECT_VERSION}.tar.gz)
file(GLOB octave_package_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/octave/*
     ${PROJECT_SOURCE_DIR}/host/octave/* ${PROJECT_SOURCE_DIR}/host/include/*.h)
add_custom_command(
  OUTPUT ${TOOLKIT_OCTAVE_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${PROJECT_BINARY_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/OctavePackage.cmake
  DEPENDS ${octave_module_inputs} ${octave_package_inputs} ${PROJECT_SOURCE_DIR}/VERSION
          ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/OctavePackage.cmake
          ${PROJECT_SOURCE_DIR}/cmake/Modules.cmake ${PROJECT_SOURCE_DIR}/cmake/Version.cmake
  COMMENT "Making the Octave package volkit-${PROJECT_VERSION}.tar.gz"
  VERBATIM)
add_custom_target(octave_package ALL DEPENDS ${TOOLKIT_OCTAVE_PACKAGE})

# Every module also as an Octave function file, <name>.oct, which Octave
# prefers to a .mex of the same name: the same gateway source, bound by
# host/octave to Octave's own arrays, so that outputs reach the caller
# without the copy Octave's MEX interface makes. They land in
# ${TOOLKIT_OCT_DIR} beside their help files and Contents.m.
set(TOOLKIT_OCT_DIR ${PROJECT_BINARY_DIR}/oct)
execute_process(COMMAND ${MKOCTFILE} -p OCTINCLUDEDIR OUTPUT_VARIABLE octave_include_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${MKOCTFILE} -p OCTLIBDIR OUTPUT_VARIABLE octave_lib_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
# Octave's headers are included as <octave/...>.
get_filename_component(octave_include_parent ${octave_include_dir} DIRECTORY)

# The MEX API (host/api) over the Octave backend (backend.cpp); the API's own
# sources take the toolkit's mex.h, found before Octave's system headers.
toolkit_add_binding(octave_binding ${PROJECT_SOURCE_DIR}/host/octave/backend.cpp)
target_include_directories(octave_binding SYSTEM PUBLIC ${octave_include_parent} ${octave_include_dir})
target_link_directories(octave_binding PUBLIC ${octave_lib_dir})
target_link_libraries(octave_binding PUBLIC octinterp octave volkit_foundation)

toolkit_write_contents(${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${TOOLKIT_OCT_DIR}/Contents.m)
get_property(table GLOBAL PROPERTY TOOLKIT_MODULE_TABLE)
foreach(name IN LISTS table)
  if(NOT TARGET ${name})
    continue()  # not built for this platform
  endif()
  toolkit_module_row(${name} folder gateway sources options)
  add_library(${name}_oct MODULE)
  # Octave's MEX interface has one size generation, its index type: the .oct
  # takes the 64-bit one whatever the module's MEX builds use, as the .mex does.
  toolkit_bind_module(${name}_oct ${name} octave_binding ${PROJECT_SOURCE_DIR}/host/octave/entry.cpp
                      ${PROJECT_SOURCE_DIR}/host/octave/oct.map)
  set_target_properties(${name}_oct PROPERTIES
    OUTPUT_NAME ${name}
    PREFIX ""
    SUFFIX ".oct"
    LIBRARY_OUTPUT_DIRECTORY ${TOOLKIT_OCT_DIR})
  target_compile_definitions(${name}_oct PRIVATE VOLKIT_OCTAVE_FUNCTION=${name})
  configure_file(${PROJECT_SOURCE_DIR}/${folder}/${name}.m ${TOOLKIT_OCT_DIR}/${name}.m COPYONLY)
  set(help_dir ${PROJECT_BINARY_DIR}/octave_help/${name})
  toolkit_write_octave_help(${PROJECT_SOURCE_DIR}/${folder}/${name}.m ${help_dir}/octave_help.h)
  target_include_directories(${name}_oct PRIVATE ${help_dir})
  install(TARGETS ${name}_oct LIBRARY DESTINATION ${TOOLKIT_TOOLBOX_DIR})
  set_property(GLOBAL APPEND PROPERTY TOOLKIT_OCT_MODULES ${name})
endforeach()
