#include "bench/command_bench.h"

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>

#include "all03/all03.h"
#include "bench/bench_args.h"
#include "bench/card_costs.h"
#include "pc/machine.h"
#include "sim/clock.h"
#include "support/sleep.h"

namespace {

// A write command may take this much longer than the chip imposes with
// the program's pulses; and no less than the least the chip is written
// by: a shorter one gave the chip a pulse or a write cycle shorter than
// it needs. (The calibrated delays may come out a little short of the
// program's own pulses, by up to a tick in the calibration's 77: the
// lower bound is the chip's, not the program's.)
const double TARGET = 1.2;
const double LEAST = 1.0;

// The machine's clock: the monotonic clock on the system clock, the
// virtual time on the virtual one.
double now_us(void) { return (double)sim::clock_now_ns() / 1e3; }

// Lines of "name TAB accesses".
bool read_counts(const char *path, std::map<std::string, long> *counts) {
  FILE *f = fopen(path, "r");
  if (!f)
    return false;
  char line[256];
  while (fgets(line, sizeof line, f)) {
    char *tab = strchr(line, '\t');
    if (tab) {
      *tab = 0;
      (*counts)[line] = strtol(tab + 1, nullptr, 10);
    }
  }
  fclose(f);
  return true;
}

const char *ratio_text(long made, long fewest, char *buf, size_t size) {
  if (made == fewest)
    snprintf(buf, size, "1.00");
  else
    snprintf(buf, size, "%.3f", (double)made / (double)fewest);
  return buf;
}

}  // namespace

int run_command_bench(int argc, char **argv, const command_set &set) {
  bench_args a(argc, argv);
  FILE *rows = a.output("--rows");
  FILE *counts_out = a.output("--counts-out", false);
  const char *counts_in = a.text("--counts", nullptr);
  if (!a.ok() || !rows)
    return 2;
  std::map<std::string, long> counts;
  if (counts_in && !read_counts(counts_in, &counts)) {
    fprintf(stderr, "%s: %s: cannot read the counts\n", argv[0], counts_in);
    return 2;
  }
  const char *chip = pc::machine_settings().chip;
  if (!chip || !set.set_chip(chip)) {
    fprintf(stderr, "%s: no benchmark for the chip %s\n", argv[0],
            chip ? chip : "(none)");
    return 2;
  }

  init_h();
  if (test_timer() != 0 || test_base_address() != 0) {
    fprintf(stderr, "%s: no calibration, or no card\n", argv[0]);
    return 1;
  }
  int status = 0;
  for (int i = 0; i < set.count; i++) {
    const bench_command &c = set.commands[i];
    if (c.prepare)
      c.prepare();
    sequence_need need = c.need();
    uint64_t a0 = pc::machine_accesses();
    double t0 = now_us();
    c.run();
    double wall_us = now_us() - t0;
    long made = (long)(pc::machine_accesses() - a0);
    if (counts_out)
      fprintf(counts_out, "%s\t%ld\n", c.name, made);
    if (counts_in) {
      auto it = counts.find(c.name);
      if (it == counts.end()) {
        fprintf(stderr, "%s: no count of %s in %s\n", argv[0], c.name,
                counts_in);
        status = 1;
        continue;
      }
      made = it->second;
    }
    // The bus time of the fewest accesses but the ready polls, which fall
    // within the chip's write cycles, and the chip's own time: as the
    // program's pulses make it, and at the least the chip is written by.
    double bus_us =
        (double)((need.accesses - need.polls * cost::POLL) * cost::ACCESS_US);
    double imposed_us = bus_us + (double)need.chip_us;
    double least_us = bus_us + (double)need.least_us;
    double slowdown = wall_us / imposed_us;
    double over_least = wall_us / least_us;
    const char *target = "";
    if (c.writes)
      target = over_least >= LEAST && slowdown <= TARGET ? "met" : "NOT MET";
    char ratio[32];
    fprintf(rows,
            "| %s | %s | %ld | %ld | %s | %.3f | %.3f | %.3f | %.3f | %.3f | "
            "%s |\n",
            chip, c.name, made, need.accesses,
            ratio_text(made, need.accesses, ratio, sizeof ratio),
            (double)(made * cost::ACCESS_US) / 1e3, wall_us / 1e3,
            imposed_us / 1e3, slowdown, over_least, target);
  }
  fclose(rows);
  if (counts_out)
    fclose(counts_out);
  return status;
}
