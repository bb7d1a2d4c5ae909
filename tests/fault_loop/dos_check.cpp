// What a run of the loop left, against what holds after every run: the
// named file old or new, whole (its bytes and its mode); every other file
// as it was; nothing new in the folder; each line the save printed true of
// the folder; the status the exit statuses give.
#include <stdlib.h>
#include <string.h>

#include <sstream>

#include "tests/fault_loop/dos_loop.h"

namespace dos_loop {

namespace {

const folder_file *in(const folder &f, const std::string &name) {
  auto it = f.find(name);
  return it == f.end() ? nullptr : &it->second;
}

bool same_bytes(const folder_file *a, const folder_file *b) {
  return a && b ? a->bytes == b->bytes && a->directory == b->directory : a == b;
}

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

void add(std::string *why, const std::string &what) {
  *why += (why->empty() ? "" : "; ") + what;
}

}  // namespace

judged judge_run(const operation &op, const run_result &r,
                 const expected &want) {
  judged j;
  const folder &before = *want.before;
  const folder_file *old = in(before, op.host), *named = in(r.after, op.host);
  bool is_old = same_bytes(named, old);
  bool is_new = named && want.fresh && named->bytes == want.fresh->bytes;
  bool mode_kept = !named || (old && named->mode == old->mode) ||
                   (want.fresh && named->mode == want.fresh->mode);
  if (!(is_old || is_new) || !mode_kept) {
    j.changed = true;
    add(&j.why,
        named ? op.host + " neither old nor new, whole" : op.host + " gone");
  }
  for (const auto &f : before)
    if (f.first != op.host && !same_bytes(in(r.after, f.first), &f.second)) {
      j.changed = true;
      add(&j.why, f.first + " changed");
    } else if (f.first != op.host &&
               in(r.after, f.first)->mode != f.second.mode) {
      j.changed = true;
      add(&j.why, f.first + "'s mode changed");
    }
  for (const auto &f : r.after)
    if (f.first != op.host && !in(before, f.first)) {
      j.left_behind = true;
      add(&j.why, f.first + " left in the folder");
    }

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
      if (!is_old) {
        j.untrue = true;
        add(&j.why, "\"" + line + "\" but the file is not as it was");
      }
    } else if (starts(line, under)) {
      std::string other = line.substr(under.size());
      if (!other.empty() && other.back() == '!')
        other.pop_back();
      if (!same_bytes(in(r.after, other), old)) {
        j.untrue = true;
        add(&j.why, "\"" + line + "\" but " + other + " does not hold it");
      }
    } else if (starts(line, removing)) {
      if (!in(r.after, named_in(line, removing))) {
        j.untrue = true;
        add(&j.why, "\"" + line + "\" but it is not there");
      }
    }
  }
  if (written >= 0) {
    const std::string &fresh = want.fresh ? want.fresh->bytes : "";
    bool holds = named && named->bytes.size() >= (size_t)written &&
                 (size_t)written <= fresh.size() &&
                 named->bytes.compare(0, (size_t)written, fresh, 0,
                                      (size_t)written) == 0;
    if (!holds ||
        (!write_error && (!is_new || (size_t)written != fresh.size())))
      j.untrue = true, add(&j.why, "the count written is not in the file");
  } else if (write_error && !is_old) {
    j.untrue = true;
    add(&j.why, "a write error said without a count, the file not as it was");
  }
  if (r.signal != want.signal || (!want.signal && r.status != want.status)) {
    j.untrue = true;
    add(&j.why, "ended with status " + std::to_string(r.status) + " signal " +
                    std::to_string(r.signal) + ", not " +
                    (want.signal ? "signal " + std::to_string(want.signal)
                                 : "status " + std::to_string(want.status)));
  }
  if (j.changed || j.left_behind || j.untrue)
    j.why += "; the save said " + (says.empty() ? "nothing" : says);
  return j;
}

}  // namespace dos_loop
