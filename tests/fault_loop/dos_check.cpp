// What a run of the loop left, against what holds after every run: the
// named file old or new, whole (its bytes, mode, owner, group and extended
// attributes); every other entry as it was; nothing new in the folder;
// each line the save printed true of the folder; the status the exit
// statuses give.
#include <stdlib.h>
#include <string.h>

#include <sstream>

#include "tests/fault_loop/dos_loop.h"

namespace dos_loop {

namespace {

// The save's lines: from "Writing to disk..." up to the next "Press".
std::vector<std::string> save_lines(const std::string &out) {
  std::vector<std::string> lines;
  size_t at = out.find("Writing to disk...");
  if (at == std::string::npos)
    return lines;
  std::istringstream text(out.substr(at));
  std::string line;
  while (std::getline(text, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.compare(0, 5, "Press") == 0)
      break;
    lines.push_back(line);
  }
  return lines;
}

bool starts(const std::string &s, const std::string &prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The name in "(NAME)!" after prefix.
std::string named_in(const std::string &line, const std::string &prefix) {
  std::string rest = line.substr(prefix.size());
  size_t end = rest.find(")!");
  return end == std::string::npos ? rest : rest.substr(0, end);
}

void add(std::string *to, const std::string &what) {
  *to += (to->empty() ? "" : "; ") + what;
}

}  // namespace

verdict judge_run(const operation &op, const run_result &r,
                  const expected &want) {
  using fault_loop::find;
  verdict v;
  const folder &before = *want.before;
  const entry *old = find(before, op.host), *named = find(r.after, op.host),
              *made = find(*want.fresh, op.host);
  bool is_old = old ? named && *named == *old : !named;
  bool is_new = made && named && *named == *made;
  v.changed = fault_loop::old_or_new(op.host, before, *want.fresh, r.after);
  fault_loop::judge_others({op.host}, before, r.after, &v);

  // Each line of the save against the folder.
  long written = -1;
  bool write_error = false;
  std::string says;
  for (const std::string &line : save_lines(r.out)) {
    says += "[" + line + "]";
    const std::string removing = "Error removing file (",
                      left = "The file " + op.name + " is left as it was",
                      under = left + ", under the name ";
    if (starts(line, "Writed "))
      written = atol(line.c_str() + 7);
    else if (line == "Error writing file (" + op.name + ")!")
      write_error = true;
    else if (line == "Error opening file (" + op.name + ")!" ||
             (starts(line, left) && !starts(line, under))) {
      if (!is_old)
        add(&v.untrue, "\"" + line + "\" but the file is not as it was");
    } else if (starts(line, under)) {
      std::string other = line.substr(under.size());
      if (!other.empty() && other.back() == '!')
        other.pop_back();
      const entry *kept = find(r.after, other);
      if (!old || !kept || *kept != *old)
        add(&v.untrue, "\"" + line + "\" but " + other + " is not it");
    } else if (starts(line, removing)) {
      if (!find(r.after, named_in(line, removing)))
        add(&v.untrue, "\"" + line + "\" but it is not there");
    }
  }
  if (written >= 0) {
    const std::string &fresh = made ? made->bytes : "";
    bool holds = named && named->bytes.size() >= (size_t)written &&
                 (size_t)written <= fresh.size() &&
                 named->bytes.compare(0, (size_t)written, fresh, 0,
                                      (size_t)written) == 0;
    if (!holds ||
        (!write_error && (!is_new || (size_t)written != fresh.size())))
      add(&v.untrue, "the count written is not in the file");
  } else if (write_error && !is_old) {
    add(&v.untrue,
        "a write error said without a count, the file not as it was");
  }
  if (r.signal != want.signal || (!want.signal && r.status != want.status)) {
    add(&v.untrue, "ended with status " + std::to_string(r.status) +
                       " signal " + std::to_string(r.signal) + ", not " +
                       (want.signal ? "signal " + std::to_string(want.signal)
                                    : "status " + std::to_string(want.status)));
  }
  v.context = "the save said " + (says.empty() ? "nothing" : says);
  return v;
}

}  // namespace dos_loop
