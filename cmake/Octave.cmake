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
  ${PROJECT_SOURCE_DIR}/host/*.hpp
  ${PROJECT_SOURCE_DIR}/host/portable/*.h
  ${PROJECT_SOURCE_DIR}/host/portable/*.cpp
  ${PROJECT_SOURCE_DIR}/thinning/*
  ${PROJECT_SOURCE_DIR}/normality/*
  ${PROJECT_SOURCE_DIR}/tiffstack/*
  ${PROJECT_SOURCE_DIR}/gaussian/*
  ${PROJECT_SOURCE_DIR}/offsets/*
  ${PROJECT_SOURCE_DIR}/nanfill/*)
list(APPEND octave_module_inputs ${PROJECT_SOURCE_DIR}/modules.txt ${PROJECT_SOURCE_DIR}/VERSION ${PROJECT_SOURCE_DIR}/build_mex.m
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
file(GLOB octave_package_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/octave/*)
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
