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

# toolkit_add_binding(<target> <backend sources...>) makes the static
# library <target>: the MEX API (host/api, with heap memory blocks) over a
# host's backend, compiled against the toolkit's mex.h with hidden visibility,
# for modules that a host loads through a binding of its own (host/octave,
# host/python).
function(toolkit_add_binding target)
  add_library(${target} STATIC ${ARGN} ${PROJECT_SOURCE_DIR}/host/api/mx_api.cpp ${PROJECT_SOURCE_DIR}/host/api/mex_api.cpp
                               ${PROJECT_SOURCE_DIR}/host/api/call_scope.cpp ${PROJECT_SOURCE_DIR}/host/api/heap_blocks.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/host ${PROJECT_SOURCE_DIR}/host/include
                                               ${PROJECT_SOURCE_DIR}/host/api)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# toolkit_bind_module(<target> <module> <binding> <entry.cpp> <version-script> [<gateway.cpp>])
# adds to the library <target> the gateway of <module>, unchanged (or
# <gateway.cpp>, another gateway over the module's core), and
# <entry.cpp>, the entry point through which the binding's host calls it:
# compiled with hidden visibility and the 64-bit size generation (Octave and
# NumPy count in a 64-bit index type of their own, whatever the module's MEX
# builds use), linked with <binding> and the module's core, exporting only
# what <version-script> lets through. The caller creates the target and
# names its file.
function(toolkit_bind_module target name binding entry version_script)
  toolkit_module_row(${name} folder gateway sources options)
  get_property(core GLOBAL PROPERTY TOOLKIT_CORE_${folder})
  get_target_property(legacy_version ${name} TOOLKIT_LEGACY_VERSION)
  set(gateway_source ${PROJECT_SOURCE_DIR}/${folder}/${gateway})
  if(ARGC GREATER 5)
    set(gateway_source ${ARGV5})
  endif()
  target_sources(${target} PRIVATE ${gateway_source} ${entry})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  toolkit_gateway_definitions(${target} 730 "${legacy_version}")
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/host/include ${PROJECT_SOURCE_DIR}/host)
  target_link_libraries(${target} PRIVATE ${binding} ${core})
  if(TOOLKIT_ELF)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${version_script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
  endif()
endfunction()
