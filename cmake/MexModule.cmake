# add_mex_module(<name> SOURCES <gateway.cpp> [LIBRARIES <core> ...]
#                [SIZES 730|700|UNSUFFIXED] [LEGACY_VERSION])
#
# Builds <name> with the platform's module suffix (cmake/Platform.cmake) for
# the embedded host: a shared library named after the MATLAB function that
# exports only mexFunction and the version entry points (on Linux under the
# symbol version MEX). SIZES picks the generation of the size-bearing
# functions it links: 730 (64-bit sizes, the default), 700 (32-bit sizes) or
# UNSUFFIXED (the oldest, 32-bit sizes without a suffix). LEGACY_VERSION makes
# the gateway export mexVersion in place of mexfilerequiredapiversion.
function(add_mex_module name)
  cmake_parse_arguments(MEX "LEGACY_VERSION" "SIZES" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT MEX_SIZES)
    set(MEX_SIZES 730)
  endif()
  add_library(${name} MODULE ${MEX_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX "${TOOLKIT_MEX_SUFFIX}"
    LIBRARY_OUTPUT_DIRECTORY ${TOOLKIT_MEX_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    TOOLKIT_SIZES "${MEX_SIZES}"
    TOOLKIT_LEGACY_VERSION "${MEX_LEGACY_VERSION}")
  target_link_libraries(${name} PRIVATE mex_api ${MEX_LIBRARIES})
  if(TOOLKIT_ELF)
    target_link_options(${name} PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/host/mex.map")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/host/mex.map)
  elseif(APPLE)
    target_link_options(${name} PRIVATE "LINKER:-exported_symbols_list,${PROJECT_SOURCE_DIR}/host/mex.exports")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/host/mex.exports)
  endif()
  toolkit_gateway_definitions(${name} "${MEX_SIZES}" "${MEX_LEGACY_VERSION}")
  set_property(GLOBAL APPEND PROPERTY TOOLKIT_MEX_MODULES ${name})
endfunction()

# toolkit_gateway_definitions(<target> <sizes> <legacy-version>) compiles a
# gateway of <target> for the size generation <sizes> (730, 700 or
# UNSUFFIXED) and, when <legacy-version> is true, with the mexVersion export.
function(toolkit_gateway_definitions target sizes legacy_version)
  if(sizes STREQUAL "700")
    target_compile_definitions(${target} PRIVATE MX_COMPAT_32)
  elseif(sizes STREQUAL "UNSUFFIXED")
    target_compile_definitions(${target} PRIVATE MX_COMPAT_UNSUFFIXED)
  elseif(NOT sizes STREQUAL "730")
    message(FATAL_ERROR "${target}: SIZES must be 730, 700 or UNSUFFIXED")
  endif()
  if(legacy_version)
    target_compile_definitions(${target} PRIVATE MEX_LEGACY_VERSION)
  endif()
endfunction()
