# What the DOS builds share: newlib and GCC's soft-fp routines built for the
# target's code, the
# compiler options over newlib's headers, and the libraries of the program
# logic and of the DOS platform code both targets use (platform/dos). The
# including project sets, before include():
#   DOS_BITS      16 or 32, the code width newlib is built for
#   TARGET_FLAGS  the target's code generation, newlib's and the programs'
#   PLATFORM      the target's own folder under platform/
#   TARGET_UNDEFINED  --undefined options for what the target's platform
#                 code gives in place of newlib's (may be empty)
get_filename_component(TOP ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
include(${TOP}/cmake/softfp/softfp.cmake)

# No x87 instruction anywhere, so that a 386 or 486SX without a coprocessor
# runs the programs: floating point through libgcc's soft-fp routines.
list(APPEND TARGET_FLAGS ${SOFT_FLOAT_FLAGS} -Os -ffreestanding -fno-pic
     -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections
     -mpreferred-stack-boundary=2)
# Open flag for untranslated files: newlib's fopen passes it for "b".
set(O_BINARY_VALUE 0x10000)
# The host compiler announces Linux, which would give newlib's headers a
# Linux set-up.
list(APPEND TARGET_FLAGS
     -U__linux__ -U__linux -Ulinux -U__gnu_linux__ -U__unix__ -U__unix -Uunix
     -DO_BINARY=${O_BINARY_VALUE})

# newlib, built once into the build folder.
file(GLOB NEWLIB_TARBALL /usr/src/newlib/newlib-*.tar.*)
if(NOT NEWLIB_TARBALL)
  message(FATAL_ERROR "newlib's source is missing: install newlib-source")
endif()
list(GET NEWLIB_TARBALL 0 NEWLIB_TARBALL)
set(NEWLIB_WORK ${CMAKE_BINARY_DIR}/newlib)
set(NEWLIB ${NEWLIB_WORK}/install/i386-elf)
# Rewritten only when the flags change, which then rebuilds newlib.
file(CONFIGURE OUTPUT ${NEWLIB_WORK}/flags.txt
     CONTENT "${DOS_BITS} ${NEWLIB_TARBALL} ${TARGET_FLAGS}\n")
add_custom_command(
  OUTPUT ${NEWLIB}/lib/libc.a
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/build-newlib.sh ${DOS_BITS}
          ${NEWLIB_TARBALL} ${NEWLIB_WORK} ${TARGET_FLAGS}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/build-newlib.sh ${NEWLIB_WORK}/flags.txt
  COMMENT "Building newlib for ${DOS_BITS}-bit DOS code (once per build folder)"
  VERBATIM)
add_custom_target(newlib DEPENDS ${NEWLIB}/lib/libc.a)
add_softfp(softfp ${TARGET_FLAGS})

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_BUILD_TYPE "")
# The source folder's path is left out of what the code names (an
# assertion's file), so that the programs are the same bytes wherever they
# are built.
add_compile_options(${TARGET_FLAGS} -fno-exceptions -fno-rtti
    -fno-threadsafe-statics -fno-use-cxa-atexit -nostdinc
    -ffile-prefix-map=${TOP}/=
    -Wall -Wextra -Werror -Wshadow -Wconversion -Wno-sign-conversion)
include_directories(${TOP})
# newlib's headers, then GCC's own (stddef.h, stdarg.h); given as options,
# since CMake leaves out the compiler's own folders from include paths.
add_compile_options("SHELL:-isystem ${NEWLIB}/include"
                    "SHELL:-isystem ${GCC_INCLUDE}")

function(logic_library name)
  add_library(${name} STATIC ${ARGN})
  add_dependencies(${name} newlib softfp)
endfunction()

file(GLOB FRAME_SOURCES CONFIGURE_DEPENDS ${TOP}/frame/*.cpp)
file(GLOB ALL03_SOURCES CONFIGURE_DEPENDS ${TOP}/all03/*.cpp)
file(GLOB SUPPORT_SOURCES CONFIGURE_DEPENDS ${TOP}/support/*.cpp)
file(GLOB DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS ${TOP}/platform/dos/*.cpp
     ${PLATFORM}/*.cpp)
logic_library(frame ${FRAME_SOURCES})
logic_library(all03 ${ALL03_SOURCES})
logic_library(support ${SUPPORT_SOURCES})
logic_library(platform_dos ${DOS_PLATFORM_SOURCES})

# The libraries of one program, in link order.
function(program_libraries out name)
  file(GLOB sources CONFIGURE_DEPENDS ${TOP}/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  logic_library(${name}_logic ${sources})
  # newlib prints floating point only when asked to. The platform's own
  # __assert_func is taken before newlib's, which brings code the 16-bit
  # code segment has no room for.
  set(${out} --undefined=_printf_float --undefined=__assert_func
      ${TARGET_UNDEFINED} --start-group ${name}_logic frame
      all03 support platform_dos ${NEWLIB}/lib/libc.a ${softfp_LIBRARY} --end-group
      PARENT_SCOPE)
endfunction()
