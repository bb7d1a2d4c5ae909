# Floating point for DOS targets that must run without a coprocessor: GCC
# calls library routines instead of emitting x87 instructions, and those
# routines are libgcc's soft-fp, built from Debian's GCC source package of
# the compiler's own version with the target's code-generation flags.
#
#   include(<this file>)
#   set(TARGET_FLAGS -m16 ... ${SOFT_FLOAT_FLAGS})
#   add_softfp(softfp ${TARGET_FLAGS})   # -> target softfp, ${softfp_LIBRARY}
#
# long double becomes double: soft-fp has no routines for the x87 extended
# format, and its quad ones would not fit a 16-bit program's code segment.
set(SOFT_FLOAT_FLAGS -msoft-float -mlong-double-64)
set(SOFTFP_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/build-softfp.sh)

function(add_softfp name)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpfullversion
                  OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "^[0-9]+" major "${version}")
  file(GLOB tarball /usr/src/gcc-${major}/gcc-${version}*.tar.*)
  if(NOT tarball)
    message(FATAL_ERROR
      "GCC ${version}'s source is missing: install gcc-${major}-source")
  endif()
  list(GET tarball 0 tarball)
  set(work ${CMAKE_BINARY_DIR}/${name})
  set(lib ${work}/libsoftfp.a)
  # Rewritten only when the flags change, which then rebuilds the routines.
  file(CONFIGURE OUTPUT ${work}/flags.txt CONTENT "${tarball} ${ARGN}\n")
  add_custom_command(
    OUTPUT ${lib}
    COMMAND sh ${SOFTFP_SCRIPT} ${tarball} ${work} ${ARGN}
    DEPENDS ${SOFTFP_SCRIPT} ${work}/flags.txt
    COMMENT "Building GCC's soft-fp routines (once per build folder)"
    VERBATIM)
  add_custom_target(${name} DEPENDS ${lib})
  set(${name}_LIBRARY ${lib} PARENT_SCOPE)
endfunction()
