// The chip commands of one program, run one after another over a full chip
// on the host build's machine (the virtual card, the chip that ALL03_CHIP
// names, the clock that ALL03_CLOCK names): each timed on the machine's
// clock (the monotonic clock, or the virtual time) and its port accesses
// counted, beside what the command's sequence needs at the fewest and the
// time the chip itself imposes, which a write command may exceed by a
// fifth at most and never fall short of.
//
//   BENCH --rows FILE [--counts FILE] [--counts-out FILE]
//
// Keys come from standard input (an Enter for each command), the screens go
// to standard output. Each command gives one Markdown table row in --rows;
// --counts-out keeps this run's access counts, and --counts takes those of
// another run (the virtual clock's, where each access lasts exactly 1 us)
// for the access columns instead of this run's.
#ifndef BENCH_COMMAND_BENCH_H
#define BENCH_COMMAND_BENCH_H

// What a command's sequence needs for the module state it runs with.
struct sequence_need {
  long accesses;  // port accesses, the ready polls included
  long polls;     // the ready polls among them that the busy time forces
  long chip_us;   // the chip's own time: write cycles, pulse widths
  // The least the chip takes: its write cycles, and the shortest pulses
  // it is written by (the virtual chip's minimums, sim/).
  long least_us;
};

struct bench_command {
  const char *name;       // menu key and function: "P write_flash"
  void (*prepare)(void);  // the module state it runs with; may be null
  void (*run)(void);
  sequence_need (*need)(void);
  bool writes;  // writes the chip: held to the wall-time target
};

struct command_set {
  // Sets the module up for the chip in the socket; false for a chip the
  // program does not program.
  bool (*set_chip)(const char *chip);
  const bench_command *commands;
  int count;
};

int run_command_bench(int argc, char **argv, const command_set &set);

#endif
