# Every module also as a CPython extension, volkit/_<name>.<soabi>.so: the
# same gateway source, bound by host/python to NumPy arrays, with the
# package's Python sources (python/volkit) and the help files its docstrings
# are made from beside them in ${TOOLKIT_PYTHON_DIR}/volkit, so that
# PYTHONPATH=${TOOLKIT_PYTHON_DIR} imports volkit from the build tree.
#
# Debian's own interpreter is preferred: it is the one with Debian's NumPy
# (a python3 earlier on PATH may have none). pip's build passes the
# interpreter it builds for as Python3_EXECUTABLE.
if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 COMPONENTS Interpreter Development.Module NumPy)
if(NOT Python3_FOUND OR NOT Python3_NumPy_FOUND)
  message(STATUS "Python 3 with NumPy headers not found: the Python modules are not built")
  set(TOOLKIT_HAVE_PYTHON OFF)
  return()
endif()
set(TOOLKIT_HAVE_PYTHON ON)
set(TOOLKIT_PYTHON_DIR ${PROJECT_BINARY_DIR}/python)
set(package_dir ${TOOLKIT_PYTHON_DIR}/volkit)

# The MEX API (host/api) over the NumPy backend; the API's own sources take
# the toolkit's mex.h.
toolkit_add_binding(python_binding ${PROJECT_SOURCE_DIR}/host/python/backend.cpp
                    ${PROJECT_SOURCE_DIR}/host/python/interrupts.cpp)
target_link_libraries(python_binding PUBLIC Python3::Module Python3::NumPy volkit_foundation)

set(package_files "")
get_property(table GLOBAL PROPERTY TOOLKIT_MODULE_TABLE)
foreach(name IN LISTS table)
  if(NOT TARGET ${name})
    continue()  # not built for this platform
  endif()
  toolkit_module_row(${name} folder gateway sources options)
  Python3_add_library(${name}_py MODULE WITH_SOABI)
  toolkit_bind_module(${name}_py ${name} python_binding ${PROJECT_SOURCE_DIR}/host/python/entry.cpp
                      ${PROJECT_SOURCE_DIR}/host/python/python.map)
  set_target_properties(${name}_py PROPERTIES OUTPUT_NAME _${name} LIBRARY_OUTPUT_DIRECTORY ${package_dir})
  target_compile_definitions(${name}_py PRIVATE VOLKIT_PYTHON_FUNCTION=${name})
  if("libtiff" IN_LIST options)
    target_compile_definitions(${name}_py PRIVATE VOLKIT_PYTHON_READS_FILES)
  endif()
  # The help file, from which the function's docstring is made.
  add_custom_command(OUTPUT ${package_dir}/help/${name}.m
                     COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${folder}/${name}.m ${package_dir}/help/${name}.m
                     DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/${name}.m VERBATIM)
  list(APPEND package_files ${package_dir}/help/${name}.m)
  set_property(GLOBAL APPEND PROPERTY TOOLKIT_PYTHON_MODULES ${name}_py)
endforeach()

# Gateways for Python only, not MATLAB functions, each built over its
# module's core: accum_derivs3 and pair_blocks3 continued from the sums of
# the samples before (volkit.dask carries a chunked sample's running sums
# from chunk to chunk), and thin_volume of a volume whose axes are stored in
# another order (volkit.thin_volume reads C-ordered arrays and (z, y, x)
# stacks in place).
foreach(pair IN ITEMS accum_derivs3:accum_derivs3_carry pair_blocks3:pair_blocks3_carry
                      thin_volume:thin_volume_axes)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 module)
  list(GET pair 1 name)
  if(TARGET ${module})
    toolkit_module_row(${module} folder gateway sources options)
    Python3_add_library(${name}_py MODULE WITH_SOABI)
    toolkit_bind_module(${name}_py ${module} python_binding ${PROJECT_SOURCE_DIR}/host/python/entry.cpp
                        ${PROJECT_SOURCE_DIR}/host/python/python.map ${PROJECT_SOURCE_DIR}/${folder}/${name}_mex.cpp)
    set_target_properties(${name}_py PROPERTIES OUTPUT_NAME _${name} LIBRARY_OUTPUT_DIRECTORY ${package_dir})
    target_compile_definitions(${name}_py PRIVATE VOLKIT_PYTHON_FUNCTION=${name} VOLKIT_PYTHON_ERRORS=${module})
    set_property(GLOBAL APPEND PROPERTY TOOLKIT_PYTHON_MODULES ${name}_py)
  endif()
endforeach()

file(GLOB python_sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/python/volkit
     ${PROJECT_SOURCE_DIR}/python/volkit/*.py ${PROJECT_SOURCE_DIR}/python/volkit/*.pyi
     ${PROJECT_SOURCE_DIR}/python/volkit/py.typed)
foreach(file IN LISTS python_sources)
  add_custom_command(OUTPUT ${package_dir}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/python/volkit/${file} ${package_dir}/${file}
                     DEPENDS ${PROJECT_SOURCE_DIR}/python/volkit/${file} VERBATIM)
  list(APPEND package_files ${package_dir}/${file})
endforeach()
# volkit.__version__, from VERSION, the one place of the version.
file(CONFIGURE OUTPUT ${package_dir}/_version.py
     CONTENT "# Written by the build from VERSION.\n__version__ = \"${PROJECT_VERSION}\"\n")
get_property(python_modules GLOBAL PROPERTY TOOLKIT_PYTHON_MODULES)
add_custom_target(python_package ALL DEPENDS ${package_files})
add_dependencies(python_package ${python_modules})
