// Port accesses made since the program started.
#ifndef BENCH_COUNTED_PORTS_H
#define BENCH_COUNTED_PORTS_H

#include <stdint.h>

uint64_t port_accesses(void);

#endif
