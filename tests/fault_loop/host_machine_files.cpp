// The machine's files in the fault loop, as the host build runs them: the
// chip file made, opened, written (each byte the chip takes) and closed;
// the trace, the waveform and the reports opened over an old one of their
// kind and written; and a start with all of them at once, old and new.
// Afterwards the chip file holds one state the chip had, whole (or is not
// there, where none was), each output is as it was or a beginning of what
// the untouched run wrote, a refused start has made nothing, and every
// line on standard error is what is on the disk.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "platform/platform.h"
#include "sim/at89c5x.h"
#include "sim/chip_file.h"
#include "sim/events.h"
#include "tests/fault_loop/host_calls.h"
#include "tests/util/pattern.h"

namespace fault_loop {
namespace {

const char kChip[] = "at89c52";
enum { MEMORY = 8192 + 1 };  // the code bytes, then the lock bits

std::string chip_file_of(const std::string &memories) {
  return "all03 virtual chip " + std::string(kChip) + " " +
         std::to_string(MEMORY) + "\n" + memories;
}

std::string blank(void) {
  std::string m(MEMORY, '\xff');
  m[MEMORY - 1] = 0;
  return m;
}

// The stores of the written chip: three commands of four bytes each.
struct store {
  unsigned address;
  uint8_t value;
};
const store kStores[] = {{0x0000, 0x12}, {0x0001, 0x34}, {0x1000, 0x56},
                         {0x1FFF, 0x78}, {0x0002, 0x9A}, {0x0800, 0xBC},
                         {0x0801, 0xDE}, {0x1FFE, 0xF0}, {0x0003, 0x01},
                         {0x0004, 0x02}, {0x0005, 0x03}, {0x1FFD, 0x04}};
const int kStoresPerCommand = 4;

// Every state the chip file may hold: blank, then after each store.
const std::vector<std::string> &chip_states(void) {
  static const std::vector<std::string> states = [] {
    std::vector<std::string> out;
    std::string m = blank();
    out.push_back(chip_file_of(m));
    for (const store &s : kStores) {
      m[s.address] = (char)s.value;
      out.push_back(chip_file_of(m));
    }
    return out;
  }();
  return states;
}

void put(const std::string &path, const std::string &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

void bystander(const std::string &dir) {
  put(dir + "/flash89.bin", pattern::unerased(8192, 3));
}

void blank_chip(const std::string &dir) {
  bystander(dir);
  put(dir + "/chip", chip_file_of(blank()));
}

void programmed_chip(const std::string &dir) {
  bystander(dir);
  std::string m = pattern::bytes(MEMORY, 5, true);
  m[MEMORY - 1] = 0x05;  // lock bits 1 and 3
  put(dir + "/chip", chip_file_of(m));
}

const std::string kOldTrace = [] {
  std::string t;
  for (int i = 0; i < 50; i++)
    t += "out 02e0 00\nin 02e2 ff\n";
  return t;
}();
const std::string kOldVcd =
    "$version all03 virtual card $end\n$timescale 1 ns $end\n#0\n";
const std::string kOldReports =
    "mcsprog: virtual card: warning: at89c52: an old report (x, at 1.0 s)\n";

void old_outputs(const std::string &dir) {
  bystander(dir);
  put(dir + "/trace", kOldTrace);
  put(dir + "/socket.vcd", kOldVcd);
  put(dir + "/reports.txt", kOldReports);
}

sim::at89c5x &chip(void) {
  return *static_cast<sim::at89c5x *>(pc::machine_card()->device());
}

void store_all(bool key_waits) {
  for (int i = 0; i < (int)(sizeof kStores / sizeof kStores[0]); i++) {
    chip().set_code(kStores[i].address, kStores[i].value);
    if (key_waits && i % kStoresPerCommand == kStoresPerCommand - 1)
      pc::machine_key_wait();
  }
}

// The bodies, in the child.
void start_body(void) {
  count_from_here();
  start_program();
  end_program();
}

void written_body(void) {
  start_program();
  count_from_here();
  store_all(true);
  end_program();
}

void closed_body(void) {
  start_program();
  store_all(true);
  count_from_here();
  end_program();
}

// Port accesses for the trace, and register writes that change the logic
// levels of pins 1 to 8 for the waveform: three commands of them.
void accesses(void) {
  for (int command = 0; command < 3; command++) {
    for (int i = 0; i < 200; i++) {
      port_out(0x2E0, 0xE0);
      port_out(0x2E2, (uint8_t)(i * 37 + command));
      port_in(0x2E2);
    }
    port_out(0x2E0, 0xE0);  // the socket dead again for the key wait
    port_out(0x2E2, 0x00);
    pc::machine_key_wait();
  }
}

void accesses_body(void) {
  start_program();
  count_from_here();
  accesses();
  end_program();
}

void reports_body(void) {
  start_program();
  count_from_here();
  for (int command = 0; command < 3; command++) {
    for (int i = 0; i <= command; i++)
      sim::report(sim::EV_WARNING, "tTEST", "a report made on purpose");
    sim::report(sim::EV_PROTOCOL, "tOTHER", "another made on purpose");
    pc::machine_key_wait();
  }
  end_program();
}

void everything_body(void) {
  count_from_here();
  start_program();
  accesses();
  store_all(false);
  end_program();
}

bool has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// The lines the machine said of one of its files.
std::string said_of(const outcome &o, const std::string &var) {
  std::string out;
  std::string start = "mcsprog: " + var + "=";
  for (size_t at = o.err.find(start); at != std::string::npos;
       at = o.err.find(start, at + 1))
    out += o.err.substr(at, o.err.find('\n', at) - at) + "\n";
  return out;
}

// The status every run of the machine must end with: killed by the
// signal put in (but a break key's, ignored), else 2 where a file of the
// machine was said to fail, else 0.
void add_status(verdict *v, const outcome &o, const fault *f) {
  bool failed = has(o.err, "mcsprog: ALL03_");
  std::string status = status_wrong(o, f, failed ? 2 : 0);
  if (!status.empty())
    v->untrue += (v->untrue.empty() ? "" : "; ") + status;
  if (!f && !o.err.empty())
    v->untrue += "; with no fault it said: " + o.err;
}

bool started(const outcome &o) { return has(o.out, "started\n"); }

bool same_rights(const entry &a, const entry &b) {
  return a.kind == b.kind && a.mode == b.mode && a.uid == b.uid &&
         a.gid == b.gid && a.attributes == b.attributes;
}

// An output: as it was, or what the untouched run wrote up to some byte
// (all of it, where nothing failed and nothing ended the run early);
// what was said of it, true.
void judge_output(const std::string &name, const std::string &var,
                  const folder &before, const folder &fresh,
                  const folder &after, const outcome &o, verdict *v) {
  const entry *old = find(before, name), *now = find(after, name),
              *full = find(fresh, name);
  bool is_old = old ? now && *now == *old : !now;
  bool begun = now && full && same_rights(*now, *full) &&
               now->bytes.size() <= full->bytes.size() &&
               full->bytes.compare(0, now->bytes.size(), now->bytes) == 0;
  bool is_new = begun && now->bytes.size() == full->bytes.size();
  if (!is_old && !begun)
    v->changed += (v->changed.empty() ? "" : "; ") + name + " is " +
                  describe(now) + ", neither as it was nor a beginning of " +
                  describe(full);
  std::string said = said_of(o, var);
  bool short_end = has(said, "; the file ends short");
  bool may_end = has(said, "; it may end short");
  bool kept = has(said, "; it is left as it was");
  bool in_run = short_end || may_end || kept;
  bool ended_early = o.signal != 0;  // by the signal put in
  if (short_end && !(begun && !is_new))
    v->untrue += "; said " + name + " ends short; it is " + describe(now);
  else if (kept && !is_old)
    v->untrue += "; said " + name + " is as it was; it is not";
  else if (!said.empty() && !in_run && started(o))
    v->untrue += "; said at the start, yet the run started: " + said;
  else if (!said.empty() && !in_run && !is_old)
    v->untrue += "; a refused start changed " + name;
  else if (said.empty() && !ended_early && started(o) && !is_new)
    v->untrue += "; nothing said, and " + name + " is not all it was to hold";
}

// The chip file: not there or blank where none was; one state the chip
// had; what was said of it, true.
void judge_chip(const std::vector<std::string> &states, const folder &before,
                const folder &fresh, const folder &after, const outcome &o,
                verdict *v) {
  const entry *old = find(before, "chip"), *now = find(after, "chip"),
              *last = find(fresh, "chip");
  bool state = false;
  for (const std::string &s : states)
    state |= now && now->kind == 'f' && now->bytes == s;
  bool is_old = old ? now && *now == *old : !now;
  if (!is_old && !(state && last && same_rights(*now, *last)))
    v->changed += (v->changed.empty() ? "" : "; ") + std::string("chip is ") +
                  describe(now) + ", no state the chip had";
  std::string said = said_of(o, "ALL03_CHIP_FILE");
  bool ended_early = o.signal != 0;  // by the signal put in
  if (has(said, "nothing is left in its place") && now && !old)
    v->untrue += "; said nothing is left of the chip file; it is there";
  if (has(said, "it is left as it is") && !is_old)
    v->untrue += "; said the chip file is left as it is; it is not";
  if (said.empty() && !ended_early && started(o) &&
      !(now && last && *now == *last))
    v->untrue += "; nothing said, and the chip file is not the chip";
}

// The names the start with every file must leave as they were, when it
// was refused.
void judge_refused(const folder &before, const folder &after, const outcome &o,
                   verdict *v) {
  if (started(o) || o.signal)
    return;
  for (const char *name : {"chip", "trace", "socket.vcd", "reports.txt"}) {
    const entry *old = find(before, name), *now = find(after, name);
    if (old ? !now || *now != *old : now != nullptr)
      v->untrue += std::string("; a refused start changed or made ") + name;
  }
}

// What the chip file may hold once made, and once closed.
const std::vector<std::string> &blank_state(void) {
  static const std::vector<std::string> s = {chip_file_of(blank())};
  return s;
}
const std::vector<std::string> &closed_state(void) {
  static const std::vector<std::string> s = {chip_states().back()};
  return s;
}

// The chip file in one of the states, and the status.
template <const std::vector<std::string> &(*states)(void)>
verdict judge_chip_in(const folder &before, const folder &fresh,
                      const folder &after, const outcome &o, const fault *f) {
  verdict v;
  judge_chip(states(), before, fresh, after, o, &v);
  add_status(&v, o, f);
  return v;
}

verdict judge_opened(const folder &before, const folder &fresh,
                     const folder &after, const outcome &o, const fault *f) {
  verdict v;
  v.changed = old_or_new("chip", before, fresh, after);
  const entry *old = find(before, "chip"), *now = find(after, "chip");
  if (!now || !old || *now != *old)
    v.changed += "; the chip file taken changed";
  add_status(&v, o, f);
  return v;
}

// The outputs: their names in the folder and their variables.
const struct {
  const char *name, *var;
} kOutputs[] = {{"trace", "ALL03_TRACE"},
                {"socket.vcd", "ALL03_VCD"},
                {"reports.txt", "ALL03_SIM_LOG"}};
enum { TRACE, VCD, REPORTS };

template <int I>
verdict judge_one_output(const folder &before, const folder &fresh,
                         const folder &after, const outcome &o,
                         const fault *f) {
  verdict v;
  judge_output(kOutputs[I].name, kOutputs[I].var, before, fresh, after, o, &v);
  add_status(&v, o, f);
  return v;
}

verdict judge_everything(const folder &before, const folder &fresh,
                         const folder &after, const outcome &o,
                         const fault *f) {
  verdict v;
  judge_chip(chip_states(), before, fresh, after, o, &v);
  for (const auto &out : kOutputs)
    judge_output(out.name, out.var, before, fresh, after, o, &v);
  judge_refused(before, after, o, &v);
  add_status(&v, o, f);
  return v;
}

host_operation machine_op(const std::string &name,
                          std::map<std::string, std::string> files,
                          void (*setup)(const std::string &),
                          void (*body)(void), std::vector<std::string> named,
                          verdict (*judge)(const folder &, const folder &,
                                           const folder &, const outcome &,
                                           const fault *)) {
  host_operation op;
  op.name = name;
  op.env = {{"ALL03_CLOCK", "virtual"}, {"ALL03_CHIP", kChip}};
  for (const auto &kv : files)
    op.env[kv.first] = kv.second;
  op.setup = setup;
  op.body = body;
  op.named = named;
  op.judge = judge;
  return op;
}

const std::map<std::string, std::string> kChipFile = {
    {"ALL03_CHIP_FILE", "chip"}};

TEST(HostFaultLoop, ChipFileMade) {
  expect_whole_loop(machine_op("chip file made", kChipFile, bystander,
                               start_body, {"chip"},
                               judge_chip_in<blank_state>));
}

TEST(HostFaultLoop, ChipFileOpened) {
  expect_whole_loop(machine_op("chip file opened", kChipFile, programmed_chip,
                               start_body, {"chip"}, judge_opened));
}

TEST(HostFaultLoop, ChipFileWritten) {
  expect_whole_loop(machine_op("chip file written", kChipFile, blank_chip,
                               written_body, {"chip"},
                               judge_chip_in<chip_states>));
}

TEST(HostFaultLoop, ChipFileClosed) {
  expect_whole_loop(machine_op("chip file closed", kChipFile, blank_chip,
                               closed_body, {"chip"},
                               judge_chip_in<closed_state>));
}

TEST(HostFaultLoop, TraceOpened) {
  expect_whole_loop(machine_op("trace opened", {{"ALL03_TRACE", "trace"}},
                               old_outputs, start_body, {"trace"},
                               judge_one_output<TRACE>));
}

TEST(HostFaultLoop, TraceWritten) {
  expect_whole_loop(machine_op("trace written", {{"ALL03_TRACE", "trace"}},
                               bystander, accesses_body, {"trace"},
                               judge_one_output<TRACE>));
}

TEST(HostFaultLoop, WaveformOpened) {
  expect_whole_loop(machine_op("waveform opened", {{"ALL03_VCD", "socket.vcd"}},
                               old_outputs, start_body, {"socket.vcd"},
                               judge_one_output<VCD>));
}

TEST(HostFaultLoop, WaveformWritten) {
  expect_whole_loop(
      machine_op("waveform written", {{"ALL03_VCD", "socket.vcd"}}, bystander,
                 accesses_body, {"socket.vcd"}, judge_one_output<VCD>));
}

TEST(HostFaultLoop, ReportsOpened) {
  expect_whole_loop(machine_op(
      "reports opened", {{"ALL03_SIM_LOG", "reports.txt"}}, old_outputs,
      start_body, {"reports.txt"}, judge_one_output<REPORTS>));
}

TEST(HostFaultLoop, ReportsWritten) {
  expect_whole_loop(machine_op(
      "reports written", {{"ALL03_SIM_LOG", "reports.txt"}}, bystander,
      reports_body, {"reports.txt"}, judge_one_output<REPORTS>));
}

const std::map<std::string, std::string> kEveryFile = {
    {"ALL03_CHIP_FILE", "chip"},
    {"ALL03_TRACE", "trace"},
    {"ALL03_VCD", "socket.vcd"},
    {"ALL03_SIM_LOG", "reports.txt"}};

TEST(HostFaultLoop, StartWithEveryFileOverOldOutputs) {
  expect_whole_loop(machine_op("start with a new chip file and old outputs",
                               kEveryFile, old_outputs, everything_body,
                               {"chip", "trace", "socket.vcd", "reports.txt"},
                               judge_everything));
}

TEST(HostFaultLoop, StartWithEveryFileNew) {
  expect_whole_loop(machine_op(
      "start with every file new", kEveryFile, bystander, everything_body,
      {"chip", "trace", "socket.vcd", "reports.txt"}, judge_everything));
}

}  // namespace
}  // namespace fault_loop
