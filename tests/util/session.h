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
  std::string keys;  // standard input
  std::string dir;   // working directory; empty: a fresh temporary one
  int timeout_s = 60;
};

result run(const std::string &program, const options &opt);

// A fresh temporary directory, removed by nobody (tests are short-lived).
std::string temp_dir();
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &data);

// Virtual card and clock, no trace: the environment most sessions want.
std::map<std::string, std::string> virtual_env();

// Output with each "\33[2J" taken as a screen boundary: the screens shown.
std::vector<std::string> screens(const std::string &out);

}  // namespace session

#endif
