#!/bin/sh
# build-newlib.sh TARBALL WORKDIR CFLAGS...: builds newlib's libc for the
# 16-bit DOS programs and installs it in WORKDIR/install. The assembler
# sources of newlib are 32-bit code; a forced .code16gcc makes them usable
# in real mode. Without --disable-multilib the build would add -m32 variants
# after our flags.
set -eu
tarball=$1 work=$2
shift 2
flags="$*"
rm -rf "$work/src" "$work/build" "$work/install"
mkdir -p "$work/src" "$work/build"
echo ".code16gcc" > "$work/code16gcc.h"
log="$work/build.log"
fail() {
  tail -n 40 "$log" >&2
  echo "newlib: $1 failed; the whole log is $log" >&2
  exit 1
}
tar -xf "$tarball" -C "$work/src" --strip-components=1 || fail "unpacking"
cd "$work/build"
CC="gcc $flags" CCAS="gcc $flags -include $work/code16gcc.h" \
  AR=ar AS=as LD=ld RANLIB=ranlib \
  "$work/src/newlib/configure" --host=i386-elf --build=x86_64-linux-gnu \
  --prefix="$work/install" --disable-multilib \
  --enable-newlib-nano-formatted-io --enable-newlib-nano-malloc \
  --disable-newlib-supplied-syscalls --enable-newlib-reent-small \
  --disable-newlib-multithread >"$log" 2>&1 || fail "configure"
make -j"$(nproc)" >>"$log" 2>&1 || fail "make"
make install >>"$log" 2>&1 || fail "make install"
rm -rf "$work/src" "$work/build"
