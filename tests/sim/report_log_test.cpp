// The reports of a command gathered and counted: one line for each place a
// report is made, with its count against the operations of its kind and the
// time of the first, written when the command is over.
#include "sim/report_log.h"

#include <gtest/gtest.h>
#include <stdarg.h>

#include <string>

#include "tests/util/session.h"

namespace {

using session::read_file;

uint64_t g_now;
uint64_t now(void) { return g_now; }

// A chip's report during a code byte write.
void long_pulse(int width_us, ...) {
  va_list ap;
  va_start(ap, width_us);
  sim::chip_report(sim::EV_WARNING, "at89c52", "code byte write", "tGLGH",
                   "PROG low for %d us", ap);
  va_end(ap);
}

// The same wording in any operation, as a chip makes it.
void long_pulse_in(const char *operation, ...) {
  va_list ap;
  va_start(ap, operation);
  sim::chip_report(sim::EV_WARNING, "at89c52", operation, "tGLGH",
                   "%s too long", ap);
  va_end(ap);
}

// A chip's report of a kind during a code byte write.
void report_of(sim::event_kind kind, const char *text, ...) {
  va_list ap;
  va_start(ap, text);
  sim::chip_report(kind, "at89c52", "code byte write", "tGLGH", text, ap);
  va_end(ap);
}

// The card's own report, made during no operation.
void card_fault(int pin) {
  sim::report(sim::EV_CARD, "one source a pin", "pin %d: short", pin);
}

// The reports of a program going to a log file, on the test's clock.
struct ReportLog : ::testing::Test {
  void SetUp() override {
    f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
  }
  void TearDown() override {
    sim::set_event_sink(nullptr);
    sim::set_event_clock(nullptr);
  }
  void open(const char *program) {
    sim::report_log_open(program, f);
    sim::set_event_sink(sim::report_log_event);
    sim::set_event_clock(now);
  }
  // The log once closed.
  std::string close() {
    sim::report_log_close();
    fclose(f);
    return read_file(path);
  }

  std::string path = session::temp_dir() + "/log";
  FILE *f = nullptr;
};

TEST_F(ReportLog, EachKindOfReportIsOneLineCountedAgainstItsOperations) {
  open("prog");
  // A command of 2000 writes, 12 of them too long; the card reports twice.
  for (int i = 0; i < 2000; i++) {
    g_now = 1000000000ull + i * 1000000ull;
    sim::operation_done("code byte write");
    if (i % 100 == 7 && i < 1200)
      long_pulse(111 + i, 111 + i);
    if (i == 5 || i == 9)
      card_fault(30);
  }
  EXPECT_EQ(read_file(path), "");  // nothing while the command runs
  sim::report_log_flush();
  std::string log = read_file(path);
  EXPECT_EQ(log,
            "prog: virtual card: card fault: pin 30: short "
            "(one source a pin: 2 times, first at 1.005000 s)\n"
            "prog: virtual card: warning: at89c52: PROG low for 118 us "
            "(tGLGH: 12 of 2000 code byte writes, first at 1.007000 s)\n");
  // The next command counts afresh.
  sim::operation_done("code byte write");
  g_now = 7000000000ull;
  long_pulse(200, 200);
  EXPECT_EQ(close().substr(log.size()),
            "prog: virtual card: warning: at89c52: PROG low for 200 us "
            "(tGLGH: 1 of 1 code byte write, at 7.000000 s)\n");
}

// Reports of one wording in operations of different kinds are counted
// each against its own kind: three lock bits written with one pulse too
// long each are one line for each lock bit.
TEST_F(ReportLog, OneWordingInOperationsOfTwoKindsIsCountedApart) {
  open("prog");
  const char *ops[] = {"lock bit 1 write", "lock bit 2 write",
                       "lock bit 3 write"};
  for (int i = 0; i < 3; i++) {
    g_now = 1000000000ull * (i + 1);
    sim::operation_done(ops[i]);
    long_pulse_in(ops[i], ops[i]);
  }
  EXPECT_EQ(close(),
            "prog: virtual card: warning: at89c52: lock bit 1 write too long "
            "(tGLGH: 1 of 1 lock bit 1 write, at 1.000000 s)\n"
            "prog: virtual card: warning: at89c52: lock bit 2 write too long "
            "(tGLGH: 1 of 1 lock bit 2 write, at 2.000000 s)\n"
            "prog: virtual card: warning: at89c52: lock bit 3 write too long "
            "(tGLGH: 1 of 1 lock bit 3 write, at 3.000000 s)\n");
}

// A host stall's report reads as a paragraph: lines of up to 79 columns,
// the later ones indented, the tally whole on the last; a warning stays one
// line.
TEST_F(ReportLog, AHostStallIsWrittenInLinesThatFitTheScreen) {
  open("mcsprog");
  g_now = 8458180000ull;
  for (int i = 0; i < 8160; i++)
    sim::operation_done("code byte write");
  for (sim::event_kind kind :
       {sim::EV_HOST_STALL, sim::EV_HOST_STALL, sim::EV_WARNING})
    report_of(kind,
              "code byte write with PROG low for 0.120 ms, beyond the "
              "110 us maximum of tGLGH: the host held the program up "
              "for 12 us of it, not the program's timing; written all "
              "the same");
  EXPECT_EQ(
      close(),
      "mcsprog: virtual card: host stall: at89c52: code byte write with PROG "
      "low for\n"
      "  0.120 ms, beyond the 110 us maximum of tGLGH: the host held the "
      "program up\n"
      "  for 12 us of it, not the program's timing; written all the same\n"
      "  (tGLGH: 2 of 8160 code byte writes, first at 8.458180 s)\n"
      "mcsprog: virtual card: warning: at89c52: code byte write with PROG low "
      "for 0.120 ms, beyond the 110 us maximum of tGLGH: the host held the "
      "program up for 12 us of it, not the program's timing; written all the "
      "same (tGLGH: 1 of 8160 code byte writes, at 8.458180 s)\n");
}

}  // namespace
