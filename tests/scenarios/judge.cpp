#include "tests/scenarios/judge.h"

#include <ctype.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>

#include "tests/util/line_width.h"
#include "tests/util/session.h"

namespace scenario {

namespace {

const size_t kScreenColumns = 79;

bool is_stop(int sig) {
  return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
}

std::string one_line(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.front() == '\n'))
    s.erase(s.back() == '\n' ? s.size() - 1 : 0, 1);
  for (char &c : s)
    if (c == '\n')
      c = ' ';
  return s;
}

// The line of standard error that holds text, for the report: "; said
// ...", the program's name before it left out.
std::string said_line(const std::string &err, const std::string &text) {
  size_t at = err.find(text);
  if (at == std::string::npos)
    return "";
  size_t start = err.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  size_t end = err.find_first_of("\r\n", at);
  std::string line = err.substr(
      start, end == std::string::npos ? std::string::npos : end - start);
  size_t colon = line.find(": ");
  if (colon != std::string::npos && colon < 12)
    line = line.substr(colon + 2);
  // The run's own folder is not the report's: its files by their names.
  const std::string temp = session::temp_prefix();
  for (size_t t; (t = line.find(temp)) != std::string::npos;) {
    size_t slash = line.find('/', t + temp.size());
    line.erase(t,
               slash == std::string::npos ? std::string::npos : slash + 1 - t);
  }
  return "; said \"" + line + "\"";
}

std::string ended(const outcome &o) {
  if (o.timed_out)
    return "did not end";
  if (o.signal)
    return "ended by " + signal_name(o.signal);
  return "status " + std::to_string(o.status);
}

const struct {
  const char *text, *words;
} kReports[] = {
    {"DAMAGE", "DAMAGE reported"},
    {"protocol error", "protocol error reported"},
    {"card fault", "card fault reported"},
};

// The lines of a program's screens that tell how a command went, as the
// report quotes them.
const char *const kResultLines[] = {
    "* ALL03 Error",    "Errors: ",          "Error ",
    "Readed ",          "Writed ",           "The file ",
    "There is no room", "TIMEOUT",           "Timeout",
    "Signature[0]",     "File name refused", "Base address",
};

// The distinct result lines of the output, in order, escapes and the
// backspace before an error line taken out.
std::string result_lines(const std::string &out) {
  std::vector<std::string> found;
  std::string line;
  auto take = [&] {
    size_t p = line.find_first_not_of("\b ");
    std::string l = p == std::string::npos ? "" : line.substr(p);
    for (const char *r : kResultLines)
      if (l.compare(0, strlen(r), r) == 0 &&
          std::find(found.begin(), found.end(), l) == found.end())
        found.push_back(l);
    line.clear();
  };
  for (size_t i = 0; i < out.size(); i++) {
    char c = out[i];
    if (c == '\33') {
      while (i < out.size() && !isalpha((unsigned char)out[i]))
        i++;
    } else if (c == '\n' || c == '\r') {
      take();
    } else {
      line += c;
    }
  }
  take();
  std::string s;
  for (const std::string &l : found)
    s += (s.empty() ? "" : " / ") + l;
  return s.empty() ? s : "\"" + s + "\"";
}

// The files a scenario expects afterwards, by name; folders as the name
// and a slash.
std::map<std::string, file_after> expected_folder(const row &r) {
  std::map<std::string, file_after> want;
  for (const auto &f : r.files) {
    auto m = r.modes.find(f.first);
    want[f.first] = {f.second, f.second.size(),
                     m == r.modes.end() ? 0 : m->second};
  }
  for (const auto &l : r.links)
    want[l.first] = want[l.second];
  for (const auto &l : r.symlinks)
    want[l.first] = {symlink_to(l.second), 0, 0};
  for (const std::string &f : r.folders)
    want[f + "/"] = {};
  for (const std::string &f : r.fifos)
    want[f + "|"] = {};
  for (const auto &f : r.files_after)
    want[f.first] = f.second;
  for (const std::string &f : r.gone)
    want.erase(f);
  return want;
}

void check_files(const row &r, const outcome &o, verdict *v,
                 std::vector<std::string> *lost) {
  std::map<std::string, file_after> want = expected_folder(r);
  for (const auto &w : want) {
    auto got = o.folder.find(w.first);
    bool folder = w.first.back() == '/' || w.first.back() == '|';
    bool ok =
        got != o.folder.end() &&
        (folder || (w.second.bytes.empty() ? got->second.size() == w.second.size
                                           : got->second == w.second.bytes));
    auto mode = o.modes.find(w.first);
    if (ok && w.second.mode && mode != o.modes.end() &&
        mode->second != w.second.mode) {
      char text[64];
      snprintf(text, sizeof text, " has mode %04o, not %04o", mode->second,
               w.second.mode);
      v->faults.push_back(w.first + text);
      continue;
    }
    if (ok)
      continue;
    std::string what = got == o.folder.end()
                           ? w.first + " missing"
                           : w.first + " holds " +
                                 std::to_string(got->second.size()) +
                                 " bytes, not the " +
                                 std::to_string(w.second.size) + " expected";
    v->faults.push_back(what);
    if (r.files.count(w.first) || folder)
      lost->push_back(what);
  }
  for (const auto &g : o.folder)
    if (!want.count(g.first))
      v->faults.push_back(g.first + " left in the folder");
}

// The flash's bytes that differ from the erased state, and those that are
// neither the image's nor erased.
void count_flash(const std::string &flash, const std::string &image,
                 size_t *written, size_t *foreign) {
  *written = *foreign = 0;
  for (size_t i = 0; i < flash.size(); i++) {
    char want = i < image.size() ? image[i] : '\xFF';
    if (flash[i] != '\xFF')
      ++*written;
    if (flash[i] != want && flash[i] != '\xFF')
      ++*foreign;
  }
}

// The last address the screen showed, in flash bytes: the first byte of
// the AT90S8515's word, and the last.
bool shown_bytes(const row &r, const std::string &out, size_t *first,
                 size_t *last) {
  size_t at = out.rfind("Address: ");
  if (at == std::string::npos)
    return false;
  size_t a = strtoul(out.c_str() + at + 9, nullptr, 16);
  bool words = r.program == "avrprog";
  *first = words ? 2 * a : a;
  *last = words ? 2 * a + 1 : a;
  return true;
}

// Every byte before the one the screen showed last is the image's: the
// chip kept all it took; every other byte the image's or erased. (A build
// that holds its screen output in a buffer shows less than it wrote.)
void check_as_shown(const row &r, const outcome &o, const std::string &after,
                    verdict *v, std::vector<std::string> *lost) {
  size_t first, last;
  if (!shown_bytes(r, o.out, &first, &last)) {
    v->faults.push_back("no address shown");
    return;
  }
  size_t missing = 0, foreign = 0, beyond = 0;
  for (size_t i = 0; i < after.size(); i++) {
    char want = i < r.chip_image.size() ? r.chip_image[i] : '\xFF';
    if (i < first)
      missing += after[i] != want;
    else if (after[i] != want && after[i] != '\xFF')
      foreign++;
    else if (i > last && after[i] != '\xFF')
      beyond++;
  }
  v->happened += "; the " + std::to_string(first) +
                 " flash bytes before the address shown " +
                 (missing ? "not all kept" : "kept");
  if (beyond)
    v->happened += ", " + std::to_string(beyond) + " more written beyond it";
  if (missing) {
    v->faults.push_back(std::to_string(missing) +
                        " flash bytes written before the address shown lost");
    lost->push_back("flash bytes the chip had taken");
  }
  if (foreign)
    v->faults.push_back(std::to_string(foreign) +
                        " flash bytes neither the image's nor erased");
}

void check_chip(const row &r, const outcome &o, verdict *v,
                std::vector<std::string> *lost) {
  if (r.chip == NO_CHIP)
    return;
  const std::string &a = o.chip_before, &b = o.chip_after;
  size_t flash = o.chip_flash;
  if (a.empty()) {
    v->faults.push_back("no chip file of the chip was made");
    return;
  }
  if (r.chip == CHIP_OTHERS) {
    std::string left = r.meanwhile == CHIP_CUT ? "" : a;
    if (r.meanwhile == CHIP_OVERWRITTEN)
      left[0] = (char)~left[0];
    if (b != left) {
      v->faults.push_back("the chip file is not as the other program left it");
      lost->push_back("the other program's chip file");
    } else {
      v->happened += "; the chip file as the other program left it";
    }
    return;
  }
  if (b.size() != a.size()) {
    v->faults.push_back("the chip file's header or size changed");
    lost->push_back("the chip file");
    return;
  }
  // A fault on a data pin can turn one command into another: what it did
  // is shown, not held against the program.
  if (b.compare(flash, std::string::npos, a, flash, std::string::npos) != 0) {
    if (r.chip == CHIP_FREE) {
      v->happened += "; the chip's other memories changed";
    } else {
      v->faults.push_back("the chip's other memories changed");
      lost->push_back("the chip's other memories");
    }
  }
  std::string before = a.substr(0, flash), after = b.substr(0, flash);
  auto back = o.folder.find(r.read_into);
  if (!r.read_into.empty() && back != o.folder.end()) {
    size_t wrong = 0;
    for (size_t i = 0; i < before.size(); i++)
      wrong += i >= back->second.size() || back->second[i] != before[i];
    v->happened += "; " + std::to_string(wrong) + " of " +
                   std::to_string(before.size()) + " bytes read wrong";
  }
  size_t written, foreign;
  count_flash(after, r.chip_image, &written, &foreign);
  std::string image = r.chip_image;
  image.resize(flash, '\xFF');
  switch (r.chip) {
    case CHIP_KEPT:
      if (after != before) {
        v->faults.push_back("the chip's flash changed");
        lost->push_back("the chip's flash");
      }
      break;
    case CHIP_PROGRAMMED:
      if (after != image)
        v->faults.push_back("the chip's flash is not the image");
      else
        v->happened += "; the image programmed whole";
      break;
    case CHIP_PART:
      if (foreign)
        v->faults.push_back(std::to_string(foreign) +
                            " flash bytes neither the image's nor erased");
      v->happened += "; " + std::to_string(written) + " flash bytes written";
      break;
    case CHIP_FREE:
      v->happened += "; " + std::to_string(written) + " flash bytes written";
      if (foreign)
        v->happened += ", " + std::to_string(foreign) + " of them wrong";
      break;
    case CHIP_AS_SHOWN:
      check_as_shown(r, o, after, v, lost);
      break;
    case NO_CHIP:
    case CHIP_OTHERS:
      break;
  }
}

std::string socket_words(const row &r, const outcome &o, verdict *v) {
  const socket_state &s = o.socket;
  int pin = programming_pin(r.program);
  std::string words;
  if (!s.broken_line.empty() && !r.uncatchable)
    v->faults.push_back("trace line broken: " + s.broken_line);
  if (s.bases.empty()) {
    words = "never written";
  } else {
    char base[16];
    words = "idle at";
    for (unsigned b : s.bases) {
      snprintf(base, sizeof base, " %04x", b);
      words += base;
    }
    if (!s.live.empty()) {
      words = "LIVE: " + s.live;
      if (r.uncatchable)
        words += " (nothing can act on SIGKILL)";
      else
        v->faults.push_back("socket left live: " + s.live);
    } else if (r.how == MID_WRITE && !s.ends_in_idle_writes && !r.uncatchable) {
      words = "not idle at the end";
      v->faults.push_back("the trace does not end in init_h's writes");
    }
  }
  std::string pins;
  for (int p : s.vhh_pins) {
    pins += (pins.empty() ? "" : ", ") + std::to_string(p);
    if (p != pin)
      v->faults.push_back("12 V switched to pin " + std::to_string(p));
  }
  words += pins.empty() ? "; 12 V never switched"
                        : "; 12 V only ever on pin " + pins;
  return words;
}

}  // namespace

std::string signal_name(int sig) {
  const char *abbrev = sigabbrev_np(sig);
  return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
}

verdict judge(const row &r, const outcome &o) {
  verdict v;
  std::vector<std::string> lost;
  v.happened = ended(o);
  if (o.timed_out)
    v.faults.push_back("it did not end within its time");
  else if (r.end_signal ? o.signal != r.end_signal
                        : (o.signal != 0 || o.status != r.status))
    v.faults.push_back(v.happened + ", not " +
                       (r.end_signal ? "ended by " + signal_name(r.end_signal)
                                     : "status " + std::to_string(r.status)));
  for (const std::string &t : r.shows) {
    if (o.out.find(t) == std::string::npos)
      v.faults.push_back("not shown: " + one_line(t));
  }
  std::string results = result_lines(o.out);
  if (!results.empty())
    v.happened += "; " + results;
  for (const std::string &t : r.hides)
    if (o.out.find(t) != std::string::npos)
      v.faults.push_back("shown: " + one_line(t));
  // Every line fits an 80-column screen without wrapping.
  std::string wide;
  size_t columns = line_width::widest(o.out, &wide);
  if (columns > kScreenColumns)
    v.faults.push_back("a line of " + std::to_string(columns) +
                       " columns: " + one_line(wide));
  for (const std::string &t : r.says)
    if (o.err.find(t) == std::string::npos)
      v.faults.push_back("not said: " + one_line(t));
  if (!r.says.empty())
    v.happened += said_line(o.err, r.says.back());
  for (const auto &rep : kReports)
    if (o.err.find(rep.text) != std::string::npos)
      v.happened += std::string("; ") + rep.words;
  bool damage = o.err.find("DAMAGE") != std::string::npos;
  if (damage != r.harms_chip)
    v.faults.push_back(damage ? "DAMAGE reported: " + one_line(o.err)
                              : "no DAMAGE reported for the wrong chip");
  if (r.how == MID_WRITE) {
    if (!o.signal_sent)
      v.faults.push_back("the signal was not sent during the write");
    if (!o.left_as_found && !r.uncatchable)
      v.faults.push_back("terminal or signal dispositions not as found");
  }
  if (is_stop(r.signal)) {
    if (o.stops < 1)
      v.faults.push_back("the process never stopped");
    else if (!o.stopped_as_found)
      v.faults.push_back("the terminal was not as found while stopped");
    else
      v.happened += "; the terminal as found while stopped";
  }
  if (r.meanwhile == SECOND_PROGRAM) {
    if (o.second_status != 2)
      v.faults.push_back("the second program ended with status " +
                         std::to_string(o.second_status) + ", not 2");
    if (o.second_err.find(r.second_says) == std::string::npos)
      v.faults.push_back("the second program did not say: " + r.second_says +
                         " (" + one_line(o.second_err) + ")");
    else
      v.happened += "; the second refused, status 2";
  }
  if (r.restart) {
    if (o.restart_status != 0)
      v.faults.push_back(
          "a start on the chip file afterwards ended with "
          "status " +
          std::to_string(o.restart_status));
    else
      v.happened += "; a start afterwards takes the chip file";
  }
  v.socket = socket_words(r, o, &v);
  if (r.ports_untouched && !o.socket.bases.empty())
    v.faults.push_back("a port was touched");
  check_files(r, o, &v, &lost);
  check_chip(r, o, &v, &lost);
  v.lost = lost.empty() ? "nothing" : "";
  for (const std::string &l : lost)
    v.lost += (v.lost.empty() ? "" : "; ") + l;
  return v;
}

}  // namespace scenario
