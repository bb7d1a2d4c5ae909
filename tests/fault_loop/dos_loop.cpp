// The loop over one save: a run without a fault first, which gives the
// number of DOS calls on the drive, the new content and its mode; then for
// each k from 1 to one past the last call, each fault at the k-th call
// (with sample, a few of them at each k, in turn), every run judged.
#include "tests/fault_loop/dos_loop.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace dos_loop {

namespace {

const size_t FAILURES_KEPT = 5;
// With sample, the faults at step k are those whose index i has
// (i + k) % SAMPLE_EVERY == 0: each fault comes at some step.
const size_t SAMPLE_EVERY = 8;

struct planned_run {
  long k;
  size_t fault;
};

std::map<std::string, std::string> fault_env(const fault &f, long k) {
  if (f.signal)
    return {
        {"DOSMACHINE_END", std::to_string(k) + ":" + std::to_string(f.signal)}};
  return {{"DOSMACHINE_FAIL", "*:" + std::to_string(k) + ":" + f.fail}};
}

// What the run without a fault must show of the operation's way.
std::string first_run_fault(const operation &op, const run_result &r,
                            const folder_file *fresh) {
  std::string out = r.out;
  auto shows = [&out](const std::string &t) {
    return out.find(t) != std::string::npos;
  };
  if (r.status != 0 || r.signal)
    return "the run without a fault ended with status " +
           std::to_string(r.status) + ": " + r.err;
  if (op.outcome == "saved" && (!fresh || !shows("Writed ")))
    return "the run without a fault did not save";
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

std::string tally::line(const operation &op) const {
  return "fault loop: " + op.build + " " + op.what + ": " +
         std::to_string(steps) + " steps x " + std::to_string(faults) +
         " faults = " + std::to_string(runs) + " runs; " +
         std::to_string(whole) + " whole, " + std::to_string(changed) +
         " changed, " + std::to_string(left_behind) + " left behind, " +
         std::to_string(untrue) + " untrue";
}

tally run_loop(const operation &op, bool sample, int jobs) {
  tally t;
  run_result first = run_machine(op, {});
  folder_file fresh_file;
  const folder_file *fresh = nullptr;
  if (first.after.count(op.host)) {
    fresh_file = first.after[op.host];
    fresh = &fresh_file;
  }
  expected plain = {&op.files, fresh, 0, 0};
  judged j = judge_run(op, first, plain);
  std::string wrong = first_run_fault(op, first, fresh);
  if (!wrong.empty() || j.changed || j.left_behind || j.untrue) {
    t.failures.push_back(wrong.empty() ? j.why : wrong);
    return t;
  }
  std::vector<fault> all = faults();
  long last = (long)first.calls.size();
  std::vector<planned_run> plan;
  for (long k = 1; k <= last + 1; k++)
    for (size_t i = 0; i < all.size(); i++)
      if (!sample || (i + (size_t)k) % SAMPLE_EVERY == 0)
        plan.push_back({k, i});
  t.steps = last + 1;
  t.faults = (long)all.size();

  std::mutex lock;
  std::atomic<size_t> next(0);
  auto worker = [&]() {
    for (size_t n; (n = next++) < plan.size();) {
      const planned_run &p = plan[n];
      const fault &f = all[p.fault];
      run_result r = run_machine(op, fault_env(f, p.k));
      // A signal reached ends the machine, but for the break keys while
      // the program's handlers are on; a fault past the last call is met
      // by none.
      bool ends =
          f.signal && p.k <= last && f.signal != SIGINT && f.signal != SIGQUIT;
      expected want = {&op.files, fresh, 0, ends ? f.signal : 0};
      judged v = judge_run(op, r, want);
      std::lock_guard<std::mutex> g(lock);
      t.runs++;
      t.changed += v.changed;
      t.left_behind += v.left_behind;
      t.untrue += v.untrue;
      if (!v.changed && !v.left_behind && !v.untrue)
        t.whole++;
      else if (t.failures.size() < FAILURES_KEPT)
        t.failures.push_back("call " + std::to_string(p.k) + " (" +
                             (p.k <= last ? first.calls[p.k - 1] : "none") +
                             "h), " + f.name + ": " + v.why);
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < std::max(jobs, 1); i++)
    threads.emplace_back(worker);
  for (std::thread &th : threads)
    th.join();
  return t;
}

}  // namespace dos_loop
