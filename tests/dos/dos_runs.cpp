#include "tests/dos/dos_runs.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <vector>

namespace dos {

namespace {

const char kDosbox[] = "/usr/bin/dosbox";
// Files of the harness, not of the program.
const char *const kHarnessFiles[] = {".keys", ".out", ".err",   ".trace",
                                     "keys",  "out",  "status", "run.bat"};

std::string lower(std::string s) {
  for (char &c : s)
    c = (char)tolower((unsigned char)c);
  return s;
}

std::string upper(std::string s) {
  for (char &c : s)
    c = (char)toupper((unsigned char)c);
  return s;
}

bool harness_file(const std::string &name) {
  for (const char *h : kHarnessFiles)
    if (name == h)
      return true;
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0;
}

std::map<std::string, std::string> collect(const std::string &dir) {
  std::map<std::string, std::string> files;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string name = lower(e->d_name), path = dir + "/" + e->d_name;
      struct stat st;
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        continue;
      if (!harness_file(name))
        files[name] = session::read_file(path);
    }
    closedir(d);
  }
  return files;
}

// DOS keeps file names in upper case.
void put_dos_files(const session_plan &s, const std::string &dir) {
  for (const auto &f : s.files)
    session::write_file(dir + "/" + upper(f.first), f.second);
}

std::string exe_name(const std::string &program) {
  return upper(program) + ".EXE";
}

// A batch file that runs the program with its keys (or NUL) and output
// redirected and leaves the exit status in STATUS.
std::string run_bat(const session_plan &s) {
  std::string command = exe_name(s.program);
  for (const std::string &a : s.args)
    command += " " + a;
  std::string in = s.null_input ? " < NUL" : " < KEYS";
  return "@ECHO OFF\r\n" + batch_run(command + in + " > OUT", "STATUS", "S");
}

// The session on the virtual card, with the trace and the chip file in the
// folder, for a program run with args.
session::folder_options on_card(const session_plan &s,
                                const std::vector<std::string> &args) {
  return {.args = args,
          .keys = s.keys,
          .null_input = s.null_input,
          .env = s.env,
          .files = s.files,
          .trace = ".trace",
          .chip_file = ".chip"};
}

// A run in a fresh folder: what it left there is collected, and the folder
// removed.
run_output run_collected(const std::string &program,
                         const session::folder_options &o) {
  session::folder_result f = session::run_in_folder(program, o);
  run_output out;
  out.r = f.r;
  out.files = collect(f.dir);
  out.trace = f.trace;
  session::remove_tree(f.dir);
  return out;
}

}  // namespace

std::string batch_run(const std::string &command, const std::string &status,
                      const std::string &label) {
  std::string bat = command + "\r\n";
  const int top = 8;
  for (int n = top; n >= 1; n--)
    bat += "IF ERRORLEVEL " + std::to_string(n) + " GOTO " + label +
           std::to_string(n) + "\r\n";
  bat += "ECHO 0 > " + status + "\r\nGOTO " + label + "END\r\n";
  for (int n = 1; n <= top; n++)
    bat += ":" + label + std::to_string(n) + "\r\nECHO " + std::to_string(n) +
           " > " + status + "\r\nGOTO " + label + "END\r\n";
  return bat + ":" + label + "END\r\n";
}

bool required() { return getenv("ALL03_DOS_REQUIRED") != nullptr; }

std::string exe_path(const std::string &program, int bits) {
  std::string p =
      std::string(bits == 32 ? DOS32_DIR : DOS16_DIR) + "/" + exe_name(program);
  return access(p.c_str(), R_OK) == 0 ? p : "";
}

bool dosbox_present() { return access(kDosbox, X_OK) == 0; }

run_output run_host(const session_plan &s, const std::string &machine) {
  std::string program = s.program == "avrprog" ? AVRPROG_BIN : MCSPROG_BIN;
  if (machine == "dosbox")
    return run_collected(program, {.args = s.args,
                                   .keys = s.keys,
                                   .null_input = s.null_input,
                                   .env = {{"ALL03_CARD", "none"}},
                                   .files = s.files});
  return run_collected(program, on_card(s, s.args));
}

run_output run_dosmachine(const session_plan &s, int bits) {
  std::vector<std::string> args = {exe_path(s.program, bits)};
  args.insert(args.end(), s.args.begin(), s.args.end());
  return run_collected(DOSMACHINE_BIN, on_card(s, args));
}

session::result run_dosbox_commands(const std::string &box,
                                    const std::string &commands) {
  session::write_file(box + "/dosbox.conf",
                      "[sdl]\noutput=surface\n[cpu]\ncycles=max\n"
                      "[mixer]\nnosound=true\n[autoexec]\n" +
                          commands + "exit\n");
  session::options o;
  o.dir = box;
  o.args = {"-conf", box + "/dosbox.conf", "-noconsole"};
  o.env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  o.timeout_s = 90;
  return session::run(kDosbox, o);
}

run_output run_dosbox(const session_plan &s, int bits) {
  std::string box = session::temp_dir(), c = box + "/c";
  mkdir(c.c_str(), 0755);
  session::write_file(c + "/" + exe_name(s.program),
                      session::read_file(exe_path(s.program, bits)));
  put_dos_files(s, c);
  session::write_file(c + "/KEYS", s.keys);
  session::write_file(c + "/RUN.BAT", run_bat(s));
  run_output out;
  session::result box_run =
      run_dosbox_commands(box, "mount c \"" + c + "\"\nc:\nCALL RUN.BAT\n");
  out.r.timed_out = box_run.timed_out;
  out.r.out = session::read_file(c + "/OUT");
  std::string status = session::read_file(c + "/STATUS");
  out.r.status = status.empty() ? -1 : atoi(status.c_str());
  if (status.empty())
    out.r.err = "DOSBox left no status:\n" + box_run.err;
  out.files = collect(c);
  session::remove_tree(box);
  return out;
}

std::string trace_difference(const std::string &host, const std::string &dos,
                             int bits) {
  std::istringstream h(host), d(dos);
  std::string hl, dl, prev;
  for (int n = 1;; n++) {
    bool more_h = (bool)std::getline(h, hl), more_d = (bool)std::getline(d, dl);
    if (!more_h && !more_d)
      return "";
    if (more_h != more_d)
      return "line " + std::to_string(n) + ": one trace ends, the other has " +
             (more_h ? hl : dl);
    // "out 02e0 e7" then "out 02e2 0f": the Vcc level written by init_h.
    bool vcc_zero = bits == 16 && prev.size() == 11 &&
                    prev.compare(0, 4, "out ") == 0 &&
                    prev.compare(9, 2, "e7") == 0 && hl.size() == 11 &&
                    hl.compare(0, 9, dl, 0, 9) == 0 &&
                    hl.compare(9, 2, "0f") == 0 && dl.compare(9, 2, "0e") == 0;
    if (hl != dl && !vcc_zero)
      return "line " + std::to_string(n) + ": host " + hl + ", " +
             std::to_string(bits) + "-bit " + dl;
    prev = hl;
  }
}

}  // namespace dos
