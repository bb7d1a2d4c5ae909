#!/bin/sh
# exe-report.sh ELF EXE: the size of a built program and how much of its
# code segment and of its one data segment it uses.
set -eu
elf=$1 exe=$2
sym() { echo $((0x$(nm "$elf" | awk -v s="$1" '$3 == s { print $1 }'))); }
code=$(sym __code_size)
data=$(sym __data_size)
bss_end=$(sym __bss_end)
heap_end=$(sym __heap_end)
file=$(stat -c %s "$exe")
zeroed=$((bss_end - data))
echo "$(basename "$exe"): $file bytes; code $code of 65536 bytes;" \
  "data segment $bss_end of 65536 bytes static ($data initialised," \
  "$zeroed zeroed), $((heap_end - bss_end)) heap, $((65536 - heap_end)) stack"
