#!/bin/sh
# exe-report.sh IMAGE-ELF EXE-ELF EXE: the size of a built 32-bit program,
# of its real-mode start-up and of the memory the program asks of the host.
set -eu
image=$1 exe_elf=$2 exe=$3
sym() {
  echo $((0x$(nm "$1" | awk -v s="$2" '$3 == s { print $1 }')))
}
file=$(stat -c %s "$exe")
stub=$(sym "$exe_elf" image)
loaded=$(sym "$image" __file_size)
bss=$(($(sym "$image" __bss_end) - $(sym "$image" __bss_start)))
heap=$(($(sym "$image" __heap_end) - $(sym "$image" __heap_start)))
memory=$(sym "$image" __memory_size)
echo "$(basename "$exe"): $file bytes; start-up $stub bytes, program image" \
  "$loaded bytes; memory $memory bytes ($bss zeroed, $heap heap," \
  "$((memory - $(sym "$image" __heap_end))) stack)"
