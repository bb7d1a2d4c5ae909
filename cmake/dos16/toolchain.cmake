# Debian's GCC as a compiler for 16-bit real-mode DOS: the i386 code it
# makes with -m16 runs in real mode on a 386 or later.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
# Nothing links without newlib, which this build makes itself.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
