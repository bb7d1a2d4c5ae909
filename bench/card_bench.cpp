// What the virtual card costs: a register write with a chip in the socket,
// on the card alone and through the machine the host build runs (with and
// without its port trace and socket waveform), and avrprog programming a
// full flash image into a virtual AT90S8515.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "pc/machine.h"
#include "sim/at90s8515.h"
#include "sim/card.h"
#include "sim/chip_file.h"
#include "tests/fake/calibrate.h"
#include "tests/fake/fake_platform.h"
#include "tests/util/pattern.h"

namespace {

sim::card g_card;
sim::at90s8515 g_chip;

void plug_chip() {
  fake::reset();
  g_chip = sim::at90s8515();
  fake::attach_card(&g_card);
  g_card.plug(&g_chip);
  reset_card_state();
  init_h();
}

// One register write: id port, then data port, the chip told each time.
void BM_RegisterWrite(benchmark::State &state) {
  plug_chip();
  int v = 0;
  for (auto _ : state) {
    g_card.out(0x2E0, 0xE1);
    g_card.out(0x2E2, (uint8_t)(v++ & 0x7F));
  }
}
BENCHMARK(BM_RegisterWrite);

// The folder the machine writes its trace, waveform and reports into; it
// goes when the benchmarks end.
const std::string &scratch_folder() {
  static std::string folder;
  if (folder.empty()) {
    char pattern[] = "/tmp/card_bench.XXXXXX";
    if (!mkdtemp(pattern))
      abort();
    folder = pattern;
    atexit([] { rmdir(folder.c_str()); });
  }
  return folder;
}

// The same register write through the host build's machine, on the virtual
// clock so that no bus cycle waits: the card, the chip, and with
// ALL03_TRACE and ALL03_VCD (arguments 1) their files written as a session
// writes them.
void BM_MachineRegisterWrite(benchmark::State &state) {
  const std::string &folder = scratch_folder();
  std::string trace = folder + "/trace", vcd = folder + "/socket.vcd",
              log = folder + "/sim.log";
  pc::settings s = {};
  s.card = pc::CARD_VIRTUAL;
  s.card_base = DEFAULT_BASE;
  s.trace = state.range(0) ? trace.c_str() : nullptr;
  s.virtual_clock = true;
  s.chip = "at90s8515";
  s.sim_log = log.c_str();
  s.vcd = state.range(1) ? vcd.c_str() : nullptr;
  s.fault.bad_cell = s.fault.flaky_after = -1;
  char error[256];
  if (!pc::machine_open("avrprog", s, nullptr, error, sizeof error)) {
    state.SkipWithError(error);
    return;
  }
  int v = 0;
  for (auto _ : state) {
    pc::machine_out(DEFAULT_BASE, 0xE1);
    pc::machine_out(DEFAULT_BASE + 2, (uint8_t)(v++ & 0x7F));
  }
  pc::machine_close();
  for (const std::string *f : {&trace, &vcd, &log})
    unlink(f->c_str());
}
// A fixed count: the trace and the waveform grow with every write.
BENCHMARK(BM_MachineRegisterWrite)
    ->ArgNames({"trace", "vcd"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(300000);

// write_flash of 4096 words, no byte of them 0xFF, into an erased chip,
// with the delay loop calibrated to 1000 units a millisecond on the fake
// platform's clock; with chip_file 1 the chip's memories are kept in a
// chip file, each byte the chip takes written through, as ALL03_CHIP_FILE
// keeps them: what that costs the 8192 byte writes.
void BM_WriteFullFlash(benchmark::State &state) {
  uint64_t accesses = 0, virtual_ns = 0;
  std::string file = scratch_folder() + "/chip";
  // The command's screen goes nowhere; the report still reaches stdout.
  int screen = dup(STDOUT_FILENO), nowhere = open("/dev/null", O_WRONLY);
  const std::string code = pattern::unerased(2 * FLASH_WORDS, 1);
  for (auto _ : state) {
    state.PauseTiming();
    plug_chip();
    char error[256];
    unlink(file.c_str());
    if (state.range(0) && !g_chip.keep_in(file.c_str(), error, sizeof error)) {
      state.SkipWithError(error);
      break;
    }
    fake::calibrate(1000);
    for (int w = 0; w < FLASH_WORDS; w++)  // the low byte first
      flash[w] =
          (uint16_t)((uint8_t)code[2 * w] | (uint8_t)code[2 * w + 1] << 8);
    fake::set_keys("\r");
    fake::clear_trace();
    uint64_t start = fake::now_ns();
    fflush(stdout);
    dup2(nowhere, STDOUT_FILENO);
    state.ResumeTiming();
    fake::run(write_flash);
    state.PauseTiming();
    fflush(stdout);
    dup2(screen, STDOUT_FILENO);
    accesses += fake::trace().size();
    virtual_ns += fake::now_ns() - start;
    g_chip.close_state(error, sizeof error);
    state.ResumeTiming();
  }
  unlink(file.c_str());
  close(nowhere);
  close(screen);
  state.counters["port_accesses"] =
      benchmark::Counter((double)accesses, benchmark::Counter::kAvgIterations);
  state.counters["virtual_s"] = benchmark::Counter(
      (double)virtual_ns / 1e9, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WriteFullFlash)
    ->ArgName("chip_file")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One byte the chip takes, kept in a chip file: written through at once
// (mapped 0, as the chip file keeps it), or a store into the file mapped
// shared (mapped 1: the way the file was kept before, which another
// program's cut of the file turns into SIGBUS), for comparison.
void BM_ChipFileByte(benchmark::State &state) {
  std::string file = scratch_folder() + "/chip";
  unlink(file.c_str());
  static sim::at90s8515::memories m;
  memset(&m, 0xFF, sizeof m);
  sim::chip_file kept;
  char error[256];
  if (!kept.open(file.c_str(), "at90s8515", (uint8_t *)&m, sizeof m, error,
                 sizeof error)) {
    state.SkipWithError(error);
    return;
  }
  void *map = MAP_FAILED;
  if (state.range(0)) {
    int fd = open(file.c_str(), O_RDWR);
    map = mmap(nullptr, sizeof m, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
  }
  unsigned i = 0;
  for (auto _ : state) {
    unsigned at = i++ % sizeof m.flash;
    if (map != MAP_FAILED) {
      ((volatile uint8_t *)map)[64 + at] = (uint8_t)i;
    } else {
      m.flash[at] = (uint8_t)i;
      kept.stored(&m.flash[at], 1);
    }
  }
  if (map != MAP_FAILED)
    munmap(map, sizeof m);
  kept.close(error, sizeof error);
  unlink(file.c_str());
}
BENCHMARK(BM_ChipFileByte)->ArgName("mapped")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
