// The programs' delay loop on the machine's clock. Each pass of loop_unit
// takes the clock one loop pass, as in the host build, so that the
// emulated CPU keeps its pace; the machine finds the function by its name
// in the GNU ld map beside the .EXE, and watches it with a hook on its
// first instruction.
//
// The program's delays as the machine runs them, for the benchmarks
// (dosmachine --delays FILE). A delay is what the machine's clock takes
// for one: passes of the delay loop that follow one another with no port
// access and no interrupt between them. Each gets a line "PASSES NS END":
// its passes, the nanoseconds of the monotonic clock from the start of its
// first pass to the end of its last, and what ended it: "port" (a pulse of
// the program ends with the port access after it) or "int" (a service
// call, such as the tick read that ends a calibration trial).
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <fstream>
#include <sstream>

#include "sim/clock.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/product/product.h"

namespace dosm {

namespace {

// loop_unit: found in the map, its offset in the program's code.
struct loop_unit_watch {
  bool found = false;
  uint32_t offset = 0;
  uc_hook real_mode_hook = 0;
  bool in_real_mode = false;  // that hook is in
  bool in_protected_mode = false;
};
loop_unit_watch g_loop;

FILE *g_log;
uint64_t g_passes;
uint64_t g_start_ns, g_end_ns;

uint64_t monotonic_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

void loop_pass(void) {
  if (!g_log)
    return sim::clock_loop_pass();
  if (!g_passes)
    g_start_ns = monotonic_ns();
  sim::clock_loop_pass();
  g_end_ns = monotonic_ns();
  g_passes++;
}

void on_loop_unit(uc_engine *, uint64_t, uint32_t, void *) { loop_pass(); }

}  // namespace

// ld's map names the function "loop_unit()" (or by its mangled name) after
// its offset in the code segment.
bool find_loop_unit(const std::string &map_path) {
  std::ifstream f(map_path);
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream words(line);
    std::string addr, name, extra;
    if (!(words >> addr >> name) || (words >> extra))
      continue;
    if (name != "loop_unit()" && name != "_Z9loop_unitv")
      continue;
    if (addr.compare(0, 2, "0x") != 0)
      continue;
    g_loop.offset = (uint32_t)strtoul(addr.c_str(), nullptr, 16);
    g_loop.found = true;
    return true;
  }
  return false;
}

void watch_loop_unit(machine &m) {
  if (!g_loop.found)
    return;
  uint32_t at = linear(m.at.cs, g_loop.offset);
  uc_hook_add(m.uc, &g_loop.real_mode_hook, UC_HOOK_CODE, (void *)on_loop_unit,
              &m, at, at);
  g_loop.in_real_mode = true;
}

// The real-mode hook would watch the image's copy in conventional memory.
void unwatch_loop_unit(machine &m) {
  if (!g_loop.in_real_mode)
    return;
  uc_hook_del(m.uc, g_loop.real_mode_hook);
  g_loop.in_real_mode = false;
}

void watch_loop_unit_from(machine &m, uint32_t code_base) {
  if (!g_loop.found || g_loop.in_protected_mode)
    return;
  uint32_t at = code_base + g_loop.offset;
  uc_hook h;
  uc_hook_add(m.uc, &h, UC_HOOK_CODE, (void *)on_loop_unit, &m, at, at);
  g_loop.in_protected_mode = true;
}

bool delay_log_open(const char *path) {
  g_log = fopen(path, "w");
  return g_log != nullptr;
}

void delay_log_close(void) {
  if (!g_log)
    return;
  delay_end("end");
  fclose(g_log);
  g_log = nullptr;
}

void delay_end(const char *what) {
  if (!g_log || !g_passes)
    return;
  fprintf(g_log, "%llu %llu %s\n", (unsigned long long)g_passes,
          (unsigned long long)(g_end_ns - g_start_ns), what);
  g_passes = 0;
}

}  // namespace dosm
