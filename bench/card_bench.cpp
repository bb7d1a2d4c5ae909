// What the virtual card costs: a register write with a chip in the socket,
// and avrprog programming a full flash image into a virtual AT90S8515.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "sim/at90s8515.h"
#include "sim/card.h"
#include "tests/fake/calibrate.h"
#include "tests/fake/fake_platform.h"

namespace {

sim::card g_card;
sim::at90s8515 g_chip;

void plug_chip() {
  fake::reset();
  g_chip = sim::at90s8515();
  fake::attach_card(&g_card);
  g_card.plug(&g_chip);
  set_base_address(DEFAULT_BASE);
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

// write_flash of 4096 words into an erased chip, with the delay loop
// calibrated to 1000 units a millisecond on the fake platform's clock.
void BM_WriteFullFlash(benchmark::State &state) {
  uint64_t accesses = 0, virtual_ns = 0;
  // The command's screen goes nowhere; the report still reaches stdout.
  int screen = dup(STDOUT_FILENO), nowhere = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    state.PauseTiming();
    plug_chip();
    fake::calibrate(1000);
    for (int w = 0; w < FLASH_WORDS; w++)
      flash[w] = (uint16_t)(w * 7 + 1);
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
    state.ResumeTiming();
  }
  close(nowhere);
  close(screen);
  state.counters["port_accesses"] =
      benchmark::Counter((double)accesses, benchmark::Counter::kAvgIterations);
  state.counters["virtual_s"] = benchmark::Counter(
      (double)virtual_ns / 1e9, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WriteFullFlash)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
