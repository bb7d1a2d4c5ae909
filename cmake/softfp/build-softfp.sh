#!/bin/sh
# build-softfp.sh TARBALL WORKDIR CFLAGS...: the floating-point routines
# that GCC calls in code made with -msoft-float (__adddf3, __divdf3,
# __fixdfsi, ...), compiled from libgcc's soft-fp sources in Debian's GCC
# source tarball with the target's own flags into WORKDIR/libsoftfp.a.
# The host's libgcc has them only as code for another CPU mode, if at all.
# The archive holds the single and double routines of a 32-bit libgcc on
# i386 (long double is double here); the linker takes only those a program
# calls.
set -eu
tarball=$1 work=$2
shift 2
flags="$*"
src=$work/src
rm -rf "$src" "$work/obj" "$work/libsoftfp.a"
mkdir -p "$src" "$work/obj"
tar -xf "$tarball" -C "$src" --strip-components=1 --wildcards \
  '*/libgcc/soft-fp/*' '*/libgcc/config/i386/sfp-machine.h' \
  '*/libgcc/config/i386/32/sfp-machine.h' '*/include/longlong.h'

# The lists of libgcc's config/t-softfp for the modes sf df and the integer
# modes si di, as i386/32/t-softfp selects them.
funcs=""
for m in sf df; do
  # No sub${m}3: the DOS platform subtracts by adding the negated operand
  # (platform/dos/subtraction.cpp), which saves its copy of the adder.
  for f in add${m}3 div${m}3 eq${m}2 ge${m}2 le${m}2 mul${m}3 neg${m}2 \
           unord${m}2; do
    funcs="$funcs $f"
  done
  for i in si di; do
    funcs="$funcs fix$m$i fixuns$m$i float$i$m floatun$i$m"
  done
done
funcs="$funcs extendsfdf2 truncdfsf2"

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
# -w: the sources are libgcc's, built with its own warnings off.
export SOFTFP_CC="gcc $flags -w -I$src/libgcc -I$src/libgcc/config/i386 \
  -I$src/include"
export SOFTFP_SRC="$src/libgcc/soft-fp" SOFTFP_OBJ="$work/obj"
echo $funcs | tr ' ' '\n' | xargs -P "$jobs" -I{} sh -c \
  '$SOFTFP_CC -c "$SOFTFP_SRC/{}.c" -o "$SOFTFP_OBJ/{}.o"'
ar rcs "$work/libsoftfp.a" "$work"/obj/*.o
rm -rf "$src" "$work/obj"
