// The loop over one save: a run without a fault first, which gives the
// number of DOS calls on the drive and the folder the save leaves; then,
// by the harness's loop, each fault at each k from 1 to one past the last
// call (a sample of them but for FAULT_LOOP=whole), every run judged. The
// runs go side by side, each machine in a folder of its own.
#include "tests/fault_loop/dos_loop.h"

#include <signal.h>
#include <stdio.h>

#include <algorithm>

namespace dos_loop {

namespace {

std::map<std::string, std::string> fault_env(const fault &f, long k) {
  std::string at = std::to_string(k);
  char error[8];
  switch (f.kind) {
    case fault_loop::FAIL:
      snprintf(error, sizeof error, "%X", (unsigned)f.value);
      return {{"DOSMACHINE_FAIL", "*:" + at + ":" + error}};
    case fault_loop::SHORT_WRITE:
      return {{"DOSMACHINE_FAIL", "*:" + at + ":short"}};
    case fault_loop::FULL_DISK:
      return {{"DOSMACHINE_FAIL", "*:" + at + ":full"}};
    case fault_loop::END:
      return {{"DOSMACHINE_END", at + ":" + std::to_string(f.value)}};
  }
  return {};
}

// What the run without a fault must show of the operation's way.
std::string first_run_fault(const operation &op, const run_result &r) {
  std::string out = r.out;
  auto shows = [&out](const std::string &t) {
    return out.find(t) != std::string::npos;
  };
  if (r.status != 0 || r.signal)
    return "the run without a fault ended with status " +
           std::to_string(r.status) + ": " + r.err;
  const entry *old = fault_loop::find(r.before, op.host),
              *made = fault_loop::find(r.after, op.host);
  if (op.outcome == "saved" && (!made || !shows("Writed ")))
    return "the run without a fault did not save";
  // A save over a file keeps what DOS shows of it: its mode (the file's
  // attributes: read-only, hidden), owner and group. Not the host's
  // extended attributes, which DOS has no call for: they go with the old
  // file, and the folders here have none.
  if (op.outcome == "saved" && old &&
      (made->mode != old->mode || made->uid != old->uid ||
       made->gid != old->gid))
    return "the run without a fault saved " + fault_loop::describe(made) +
           " over " + fault_loop::describe(old);
  // A save that does not come about leaves the folder as it was.
  if (op.outcome != "saved" && r.after != r.before)
    return "the run without a fault did not save, but changed the folder";
  if (op.outcome == "refused" && !shows("Error opening file"))
    return "the run without a fault was not refused";
  if (op.outcome == "no room" && !shows("There is no room on the disk"))
    return "the run without a fault did not lack room";
  // The way in place asks for the drive's free space first.
  if (op.in_place && std::count(r.calls.begin(), r.calls.end(), "36") == 0)
    return "the run without a fault did not write in place";
  return "";
}

}  // namespace

fault_loop::tally run_loop(const operation &op) {
  run_result first = run_machine(op, {});
  const folder &before = first.before, &fresh = first.after;
  verdict j = judge_run(op, first, {&before, &fresh, 0, 0});
  std::string wrong = first_run_fault(op, first);
  if (!wrong.empty() || !j.changed.empty() || !j.left.empty() ||
      !j.untrue.empty()) {
    fault_loop::tally t;
    t.failures.push_back("with no fault: " + wrong + " " + j.changed + " " +
                         j.left + " " + j.untrue + " [" + j.context + "]");
    return t;
  }
  long last = (long)first.calls.size();
  return fault_loop::loop(
      last + 1, faults(),
      [&](long k, const fault &f) {
        run_result r = run_machine(op, fault_env(f, k));
        // A signal reached ends the machine, but for the break keys while
        // the program's handlers are on; a fault past the last call is
        // met by none.
        bool ends = f.kind == fault_loop::END && k <= last &&
                    f.value != SIGINT && f.value != SIGQUIT;
        verdict v = judge_run(op, r, {&before, &fresh, 0, ends ? f.value : 0});
        v.context = (k <= last ? "the call is " + first.calls[k - 1] + "h; "
                               : "past the last call; ") +
                    v.context;
        return v;
      },
      fault_loop::jobs());
}

}  // namespace dos_loop
