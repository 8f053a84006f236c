# 32-bit Linux build of the portable core and its unit tests, run under qemu-i386 user-mode
# emulation (this machine's kernel runs no i386 programs). It stands in for 32-bit Windows where
# the word size matters: 32-bit pointers, size_t and long, and a C library whose off_t and
# time_t are 32 bits unless large-file support is asked for.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static: the emulator then needs no i386 dynamic loader, and threads of a dynamically linked
# program hang under this qemu. The link warns that GoogleTest's getaddrinfo (for streaming
# results to a socket, unused here) would need the shared libraries at run time.
# iconv still loads its code-page modules at run time: GCONV_PATH points it at the i386 ones
# (libc6-i386).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386-static -E GCONV_PATH=/usr/lib32/gconv)
