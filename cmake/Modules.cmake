# The module table (modules.txt at the root): which sources and options make
# each module. build_mex.m reads the same file, and fp_flags.txt beside it.
#
# toolkit_read_module_table() reads it once; then, per module <m>, the global
# properties TOOLKIT_MODULE_<m>_FOLDER, _OPTIONS and _SOURCES (gateway first)
# hold its row, and TOOLKIT_MODULE_TABLE lists the modules in table order.
function(toolkit_read_module_table)
  set(table ${PROJECT_SOURCE_DIR}/modules.txt)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  endif()
  file(STRINGS ${table} lines REGEX "^[^#]")
  set(modules "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields count)
    if(count LESS 4)
      message(FATAL_ERROR "modules.txt: a row needs module, folder, options and sources: '${line}'")
    endif()
    list(POP_FRONT fields name folder options)
    if(options STREQUAL "-")
      set(options "")
    endif()
    string(REPLACE "," ";" options "${options}")
    foreach(option IN LISTS options)
      if(NOT option MATCHES "^(sizes32|legacy32|openmp|libtiff|exactmath)$")
        message(FATAL_ERROR "modules.txt: unknown option '${option}' of ${name}")
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY TOOLKIT_MODULE_${name}_FOLDER ${folder})
    set_property(GLOBAL PROPERTY TOOLKIT_MODULE_${name}_OPTIONS "${options}")
    set_property(GLOBAL PROPERTY TOOLKIT_MODULE_${name}_SOURCES "${fields}")
    list(APPEND modules ${name})
  endforeach()
  set_property(GLOBAL PROPERTY TOOLKIT_MODULE_TABLE "${modules}")
endfunction()

# toolkit_fp_flags(<family> <var>): the flags of fp_flags.txt at the root
# that keep floating point exact, for the compiler family gnu (GCC, Clang)
# or msvc.
function(toolkit_fp_flags family var)
  set(table ${PROJECT_SOURCE_DIR}/fp_flags.txt)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  endif()
  file(STRINGS ${table} lines REGEX "^${family}[ \t]")
  if(NOT lines)
    message(FATAL_ERROR "fp_flags.txt: no flags for ${family}")
  endif()
  string(REGEX REPLACE "^${family}[ \t]+" "" flags "${lines}")
  string(REGEX REPLACE "[ \t]+" ";" flags "${flags}")
  set(${var} "${flags}" PARENT_SCOPE)
endfunction()

# toolkit_module_row(<module> <folder-var> <gateway-var> <sources-var> <options-var>)
# One row of the module table: the module's folder, its gateway, its core
# sources (names in the folder) and its options.
function(toolkit_module_row name folder_var gateway_var sources_var options_var)
  get_property(folder GLOBAL PROPERTY TOOLKIT_MODULE_${name}_FOLDER)
  get_property(sources GLOBAL PROPERTY TOOLKIT_MODULE_${name}_SOURCES)
  get_property(options GLOBAL PROPERTY TOOLKIT_MODULE_${name}_OPTIONS)
  list(POP_FRONT sources gateway)
  set(${folder_var} ${folder} PARENT_SCOPE)
  set(${gateway_var} ${gateway} PARENT_SCOPE)
  set(${sources_var} "${sources}" PARENT_SCOPE)
  set(${options_var} "${options}" PARENT_SCOPE)
endfunction()

# toolkit_write_octave_help(<help-file> <header>) writes the help text of a
# module's help file (its leading comment block, less the comment
# characters) as the header host/octave/entry.cpp includes: Octave shows an
# .oct function's help from its entry point, not from a .m file beside it.
function(toolkit_write_octave_help help_file header)
  file(READ ${help_file} text)
  string(REGEX MATCH "^(%[^\n]*\n)*" help_text "${text}")
  string(REGEX REPLACE "(^|\n)%" "\\1" help_text "${help_text}")
  configure_file(${PROJECT_SOURCE_DIR}/host/octave/octave_help.h.in ${header} @ONLY)
endfunction()

# toolkit_folder_modules(<folder> <modules-var> <core-sources-var> <options-var>)
# The folder's modules, the union of their core sources (every source but the
# gateways, as paths), and the union of their options.
function(toolkit_folder_modules folder modules_var sources_var options_var)
  get_property(table GLOBAL PROPERTY TOOLKIT_MODULE_TABLE)
  set(modules "")
  set(sources "")
  set(options "")
  foreach(name IN LISTS table)
    toolkit_module_row(${name} module_folder gateway module_sources module_options)
    if(NOT module_folder STREQUAL folder)
      continue()
    endif()
    list(TRANSFORM module_sources PREPEND ${PROJECT_SOURCE_DIR}/${folder}/)
    list(APPEND modules ${name})
    list(APPEND sources ${module_sources})
    list(APPEND options ${module_options})
  endforeach()
  list(REMOVE_DUPLICATES sources)
  list(REMOVE_DUPLICATES options)
  set(${modules_var} "${modules}" PARENT_SCOPE)
  set(${sources_var} "${sources}" PARENT_SCOPE)
  set(${options_var} "${options}" PARENT_SCOPE)
endfunction()

# toolkit_link_openmp(<target>) compiles and links <target> with OpenMP.
# OpenMP is optional only on macOS, whose Apple clang comes without it: the
# loops then run on one thread, with the same bits.
function(toolkit_link_openmp target)
  if(APPLE)
    find_package(OpenMP COMPONENTS CXX)
    if(NOT OpenMP_CXX_FOUND)
      message(STATUS "OpenMP not found: ${target} runs on one thread (brew install libomp, then -DOpenMP_ROOT=...)")
      return()
    endif()
  else()
    find_package(OpenMP REQUIRED COMPONENTS CXX)
  endif()
  if(TOOLKIT_SANITIZE MATCHES "thread")
    # GNU libgomp synchronises its threads in ways ThreadSanitizer cannot see,
    # so every parallel region looks racy. Under ThreadSanitizer the same
    # OpenMP code runs on LLVM's libomp instead (it implements libgomp's entry
    # points), with its Archer tool, which reports each region's fork, barrier
    # and join to ThreadSanitizer: races in our code are still found. The
    # tsan test preset sets KMP_BLOCKTIME=infinite: a libomp thread that has
    # waited long (more threads than processors, a busy machine) sleeps on
    # a mutex that it sets up itself, in a way the sanitizer reports as a
    # race inside libomp; with it, waiting threads never sleep.
    # Debian and Ubuntu keep libomp.so and libarcher.so in the library folder
    # of their LLVM version (libomp-dev pulls in the default one); any version
    # serves, the newest is preferred, and the Archer tool comes from the same
    # folder as the runtime. -DTOOLKIT_LIBOMP=... picks one by hand.
    file(GLOB llvm_lib_dirs LIST_DIRECTORIES true /usr/lib/llvm-*/lib)
    list(SORT llvm_lib_dirs COMPARE NATURAL ORDER DESCENDING)
    find_library(TOOLKIT_LIBOMP NAMES omp HINTS ${llvm_lib_dirs} REQUIRED)
    get_filename_component(libomp_dir ${TOOLKIT_LIBOMP} DIRECTORY)
    find_library(TOOLKIT_ARCHER NAMES archer HINTS ${libomp_dir} REQUIRED)
    target_compile_options(${target} PUBLIC ${OpenMP_CXX_FLAGS})
    target_link_libraries(${target} PUBLIC ${TOOLKIT_LIBOMP} -Wl,--no-as-needed ${TOOLKIT_ARCHER}
                                           -Wl,-rpath,${libomp_dir})
  else()
    target_link_libraries(${target} PUBLIC OpenMP::OpenMP_CXX)
  endif()
endfunction()

# add_toolkit_subsystem(<core>) in a subsystem folder: the static library
# <core> of the folder's core sources (with libtiff and OpenMP where a module
# of the folder asks for them) and every module of the folder, each its
# gateway linked to <core>; all of them installed (cores and headers for the
# CMake package, modules and help files in the toolbox folder).
function(add_toolkit_subsystem core)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  toolkit_folder_modules(${folder} modules sources options)
  add_library(${core} STATIC ${sources})
  # The public headers, <folder>/include/volkit/<folder>/*.hpp, are included
  # as "volkit/<folder>/x.hpp" here and where installed; the folder's other
  # headers (internals and test hooks) serve the toolkit's own sources only.
  target_include_directories(${core} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
                                            $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${core} PUBLIC volkit_foundation)
  # Installed as volkit::<folder>, with its public headers only.
  set_target_properties(${core} PROPERTIES EXPORT_NAME ${folder})
  install(TARGETS ${core} EXPORT volkitTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  if("libtiff" IN_LIST options)
    find_package(TIFF REQUIRED)
    target_link_libraries(${core} PUBLIC TIFF::TIFF)
  endif()
  if("openmp" IN_LIST options)
    toolkit_link_openmp(${core})
  endif()
  if("exactmath" IN_LIST options)
    target_link_libraries(${core} PUBLIC volkit_exactmath)
  endif()
  set_property(GLOBAL PROPERTY TOOLKIT_CORE_${folder} ${core})
  foreach(name IN LISTS modules)
    toolkit_module_row(${name} module_folder gateway module_sources module_options)
    set(sizes "")
    if("legacy32" IN_LIST module_options AND TOOLKIT_32BIT)
      set(sizes SIZES ${TOOLKIT_LEGACY_SIZES} LEGACY_VERSION)
    elseif("sizes32" IN_LIST module_options)
      set(sizes SIZES 700)
    endif()
    add_mex_module(${name} SOURCES ${gateway} LIBRARIES ${core} ${sizes})
    install(TARGETS ${name} LIBRARY DESTINATION ${TOOLKIT_TOOLBOX_DIR})
    install(FILES ${name}.m DESTINATION ${TOOLKIT_TOOLBOX_DIR})
  endforeach()
endfunction()
