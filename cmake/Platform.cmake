# What differs between the platforms a module is built for, decided once from
# the target the compiler builds for (a toolchain file sets it when cross
# compiling). Everything else (tests, export checks, build scripts) reads it
# from here.
#
#   TOOLKIT_MEX_SUFFIX     the module file extension, with its dot
#   TOOLKIT_32BIT          pointers are 32 bits wide
#   TOOLKIT_ELF            modules are ELF shared objects (symbol versions, nm checks)
#   TOOLKIT_LEGACY_SIZES  the generation legacy32 modules link on 32-bit: 700, or
#                          UNSUFFIXED for the oldest one (32-bit PowerPC)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TOOLKIT_32BIT ON)
else()
  set(TOOLKIT_32BIT OFF)
endif()

string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" toolkit_processor)
if(WIN32)
  if(TOOLKIT_32BIT)
    set(TOOLKIT_MEX_SUFFIX ".mexw32")
  else()
    set(TOOLKIT_MEX_SUFFIX ".mexw64")
  endif()
elseif(APPLE)
  if(toolkit_processor MATCHES "arm64|aarch64")
    set(TOOLKIT_MEX_SUFFIX ".mexmaca64")
  elseif(toolkit_processor MATCHES "ppc|powerpc")
    set(TOOLKIT_MEX_SUFFIX ".mexmac")
  elseif(TOOLKIT_32BIT)
    set(TOOLKIT_MEX_SUFFIX ".mexmaci")
  else()
    set(TOOLKIT_MEX_SUFFIX ".mexmaci64")
  endif()
elseif(TOOLKIT_32BIT)
  set(TOOLKIT_MEX_SUFFIX ".mexglx")
else()
  set(TOOLKIT_MEX_SUFFIX ".mexa64")
endif()

if(WIN32 OR APPLE)
  set(TOOLKIT_ELF OFF)
else()
  set(TOOLKIT_ELF ON)
endif()

if(toolkit_processor MATCHES "ppc|powerpc")
  set(TOOLKIT_LEGACY_SIZES UNSUFFIXED)
else()
  set(TOOLKIT_LEGACY_SIZES 700)
endif()


math(EXPR toolkit_pointer_bits "${CMAKE_SIZEOF_VOID_P} * 8")
message(STATUS "Modules for ${CMAKE_SYSTEM_NAME}, ${toolkit_pointer_bits}-bit: *${TOOLKIT_MEX_SUFFIX}")
