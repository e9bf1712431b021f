# Linux i386 with the build machine's GCC in 32-bit mode (g++-12-multilib).
# Arithmetic in SSE2 registers, never x87: results round to double exactly as
# on every other target.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(FIND_LIBRARY_USE_LIB32_PATHS ON)
set(FIND_LIBRARY_USE_LIB64_PATHS OFF)

# Some x86-64 kernels run no 32-bit programs ("Exec format error"): there the
# programs run under qemu-i386, like the other targets under their emulators.
# A tiny 32-bit program started here decides (not in the try_compile projects,
# which run nothing); TOOLKIT_I386_EMULATE=ON takes qemu-i386 regardless, to
# test that way on a machine that runs them natively too.
get_property(toolkit_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT toolkit_in_try_compile AND NOT DEFINED toolkit_i386_natively)
  set(TOOLKIT_I386_EMULATE OFF CACHE BOOL "Run the i386 programs under qemu-i386 even where the kernel runs them")
  set(toolkit_probe ${CMAKE_BINARY_DIR}/CMakeFiles/i386_probe)
  file(WRITE ${toolkit_probe}.c "int main(void) { return 0; }\n")
  set(toolkit_probe_compiler cc)
  if(DEFINED ENV{CC})
    set(toolkit_probe_compiler $ENV{CC})
  endif()
  execute_process(COMMAND ${toolkit_probe_compiler} -m32 ${toolkit_probe}.c -o ${toolkit_probe}
                  RESULT_VARIABLE toolkit_probe_built OUTPUT_QUIET ERROR_QUIET)
  # A probe that does not even build is left to the compiler checks to report.
  set(toolkit_i386_natively ON)
  if(toolkit_probe_built EQUAL 0)
    execute_process(COMMAND ${toolkit_probe} RESULT_VARIABLE toolkit_probe_ran OUTPUT_QUIET ERROR_QUIET)
    if(NOT toolkit_probe_ran EQUAL 0)
      set(toolkit_i386_natively OFF)
      message(STATUS "This kernel runs no 32-bit programs: a 32-bit probe program does not run")
    endif()
  endif()
endif()
if(TOOLKIT_I386_EMULATE OR NOT toolkit_i386_natively)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
endif()
