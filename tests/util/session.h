// Runs a built program as a user would, keys from standard input, and
// collects what it printed and how it ended.
#ifndef TESTS_UTIL_SESSION_H
#define TESTS_UTIL_SESSION_H

#include <map>
#include <string>
#include <vector>

namespace session {

struct result {
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it
  bool timed_out = false;
};

struct options {
  std::vector<std::string> args;
  // Environment on top of a clean one (PATH and HOME only); an empty value
  // removes nothing, it sets the variable empty.
  std::map<std::string, std::string> env;
  std::string keys;         // standard input
  bool null_input = false;  // standard input the null device, not keys
  std::string dir;          // working directory; empty: a fresh temporary one
  int timeout_s = 60;
};

result run(const std::string &program, const options &opt);

// A fresh temporary directory, removed by nobody (tests are short-lived),
// and how the names of all of them begin.
std::string temp_dir();
std::string temp_prefix();
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &data);
bool exists(const std::string &path);  // a file or folder
// Removes a folder and all it holds (traces of programming sessions are
// large: nothing is left behind).
void remove_tree(const std::string &dir);
// DOS text output with each CR LF taken back to the LF the program wrote.
std::string from_dos_text(const std::string &text);

// Virtual card and clock, no trace: the environment most sessions want.
std::map<std::string, std::string> virtual_env();

// A run on the virtual card and clock in a folder of its own, which holds
// the files the program finds, its port trace and its chip file. Every
// member has an initializer, so that a designated initializer may name
// only some of them (GCC warns of the others otherwise).
struct folder_options {
  std::vector<std::string> args{};
  std::string keys{};
  bool null_input = false;  // standard input /dev/null, not keys
  std::map<std::string, std::string> env{};    // on top of virtual_env()
  std::map<std::string, std::string> files{};  // put in the folder first
  std::string trace{};      // ALL03_TRACE, a file of the folder; empty: none
  std::string chip_file{};  // ALL03_CHIP_FILE, a file of the folder or a
                            // path from /; empty: none
  std::string dir{};        // the folder; empty: a fresh one
};

struct folder_result {
  result r;
  std::string dir;
  std::string trace;  // what the trace file holds
  // A file of the folder (a name from / as it is).
  std::string path(const std::string &name) const {
    return !name.empty() && name[0] == '/' ? name : dir + "/" + name;
  }
  std::string file(const std::string &name) const {
    return read_file(path(name));
  }
};

folder_result run_in_folder(const std::string &program,
                            const folder_options &o);

// Output with each "\33[2J" taken as a screen boundary: the screens shown.
std::vector<std::string> screens(const std::string &out);

}  // namespace session

#endif
