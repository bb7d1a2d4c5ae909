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
tar -xf "$tarball" -C "$work/src" --strip-components=1 || fail "unpacking"
cd "$work/build"
CC="gcc $flags" CCAS="$ccas" \
  AR=ar AS=as LD=ld RANLIB=ranlib \
  "$work/src/newlib/configure" --host=i386-elf --build=x86_64-linux-gnu \
  --prefix="$work/install" --disable-multilib \
  --enable-newlib-nano-formatted-io --enable-newlib-nano-malloc \
  --disable-newlib-supplied-syscalls --enable-newlib-reent-small \
  --disable-newlib-multithread >"$log" 2>&1 || fail "configure"
make -j"$(nproc)" >>"$log" 2>&1 || fail "make"
make install >>"$log" 2>&1 || fail "make install"
rm -rf "$work/src" "$work/build"
