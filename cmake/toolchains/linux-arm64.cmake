# Linux ARM64 (also the stand-in for Apple silicon): Debian's cross compiler,
# arm64 libraries from the multiarch packages, programs run under qemu-user.
# qemu-aarch64 runs without -L: the arm64 loader and libraries are installed
# in the system's multiarch paths, and -L makes thread starts hang.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
