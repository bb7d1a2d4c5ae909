#!/bin/sh
# build-newlib.sh 16|32 TARBALL WORKDIR CFLAGS...: builds newlib's libc for
# the DOS programs of that code width and installs it in WORKDIR/install.
# The assembler sources of newlib are 32-bit code; for 16-bit real mode a
# forced .code16gcc makes them usable. Without --disable-multilib the build
# would add -m32 variants after our flags.
set -eu
bits=$1 tarball=$2 work=$3
shift 3
flags="$*"
# newlib's assertions name their source files: named from the top of its
# source rather than from this build folder, the programs hold no path of
# the machine that built them, and two builds give the same bytes.
flags="$flags -ffile-prefix-map=$work/src/="
rm -rf "$work/src" "$work/build" "$work/install"
mkdir -p "$work/src" "$work/build"
ccas="gcc $flags"
case $bits in
  16)
    echo ".code16gcc" > "$work/code16gcc.h"
    ccas="$ccas -include $work/code16gcc.h"
    ;;
  32) ;;
  *)
    echo "newlib: code width 16 or 32, not $bits" >&2
    exit 2
    ;;
esac
log="$work/build.log"
fail() {
  tail -n 40 "$log" >&2
  echo "newlib: $1 failed; the whole log is $log" >&2
  exit 1
}
# Each stage said, for the build's progress: newlib alone takes a while.
echo "newlib for $bits-bit code: unpacking and configuring"
tar -xf "$tarball" -C "$work/src" --strip-components=1 || fail "unpacking"
# Built for soft float, newlib must not reach for an x87 unit: libm's i386
# routines are x87 assembler (the generic C ones take their place), and
# strtold reads the x87 control word unless told, as for Intel's MCU, that
# there is none.
case " $flags " in
*" -msoft-float "* | *" -mno-80387 "*)
  sed -i 's/^\([[:space:]]*\)libm_machine_dir=i386$/\1libm_machine_dir=/' \
    "$work/src/newlib/configure.host"
  sed -i 's/&& !defined (__iamcu__)$/\0 \&\& !defined (_SOFT_FLOAT)/' \
    "$work/src/newlib/libc/stdlib/strtold.c"
  grep -q 'libm_machine_dir=i386' "$work/src/newlib/configure.host" &&
    fail "leaving out libm's x87 code"
  grep -q '!defined (_SOFT_FLOAT)' "$work/src/newlib/libc/stdlib/strtold.c" ||
    fail "leaving out strtold's x87 code"
  ;;
esac
cd "$work/build"
CC="gcc $flags" CCAS="$ccas" \
  AR=ar AS=as LD=ld RANLIB=ranlib \
  "$work/src/newlib/configure" --host=i386-elf --build=x86_64-linux-gnu \
  --prefix="$work/install" --disable-multilib \
  --enable-newlib-nano-formatted-io --enable-newlib-nano-malloc \
  --disable-newlib-supplied-syscalls --enable-newlib-reent-small \
  --disable-newlib-multithread >"$log" 2>&1 || fail "configure"
echo "newlib for $bits-bit code: compiling"
make -j"$(nproc)" >>"$log" 2>&1 || fail "make"
echo "newlib for $bits-bit code: installing"
make install >>"$log" 2>&1 || fail "make install"
rm -rf "$work/src" "$work/build"
