// A program run with its standard output on a pseudo-terminal and under
// ptrace, so that the terminal modes and the signal dispositions can be
// read at the moment it leaves, after everything it does on the way; and
// the signals that end a process, which it has to survive cleanly.
#ifndef TESTS_UTIL_TERMINAL_SESSION_H
#define TESTS_UTIL_TERMINAL_SESSION_H

#include <stdint.h>
#include <sys/types.h>
#include <termios.h>

#include <ostream>
#include <string>
#include <vector>

namespace terminal {

// The signals that end a process by default, but the break keys; then the
// faults.
extern const std::vector<int> end_signals;
extern const std::vector<int> fault_signals;
// The break keys' signals, which the programs ignore while they run.
extern const std::vector<int> break_signals;

inline uint64_t bit(int sig) { return 1ull << (sig - 1); }

struct dispositions {
  uint64_t ignored = 0, caught = 0;
  bool operator==(const dispositions &o) const {
    return ignored == o.ignored && caught == o.caught;
  }
};

std::ostream &operator<<(std::ostream &os, const dispositions &d);
dispositions read_dispositions(pid_t pid);
bool same_modes(const termios &a, const termios &b);

struct setup {
  std::string program;  // the program's path
  std::vector<std::string> args;
  std::vector<std::string> env;  // more of it
  std::string dir;               // working folder, or the test's
  bool tty_in = true;            // standard input the terminal (else a pipe)
  bool controlling = true;       // the terminal is the session's
  std::vector<int> ignored;      // dispositions found: these ignored
  // When set: signal_at is sent the moment the program's write that
  // completes this text on its standard output returns, before it runs
  // on, so that the signal meets it at the same point every run.
  std::string signal_after;
  int signal_at = 0;
};

// One traced run, on the virtual card and clock.
class traced {
 public:
  explicit traced(const setup &s);
  ~traced();
  traced(const traced &) = delete;
  traced &operator=(const traced &) = delete;

  // Runs until the output holds text (true) or the program ended (false).
  bool wait_for(const std::string &text);
  void finish();
  // Runs until the program sleeps (blocked in its key read, the only place
  // the menu waits), so that a signal sent now finds it there.
  bool wait_asleep();
  // Runs until the program waits for a key: asleep in a poll of its
  // standard input for the next key (at least 100 ms), not in the short one
  // that follows a lone Esc, nor in a write to a full terminal; and after
  // keys(), only once it has read them.
  bool wait_key_wait();
  // Reads the terminal until everything the program has written so far is
  // in out(): the terminal passes it on in the background, in order.
  void settle();

  void keys(const std::string &k);
  void end_pipe_input();
  void hang_up();

  pid_t pid() const { return pid_; }
  int terminal() const { return slave_; }
  const termios &found_modes() const { return found_modes_; }
  const dispositions &found() const { return found_; }
  const dispositions &at_exit() const { return at_exit_; }
  bool exit_seen() const { return exit_seen_; }
  const termios &modes_at_exit() const { return modes_at_exit_; }
  // Stops by a stop signal's default action (SIGTSTP, SIGTTIN, SIGTTOU),
  // and the terminal's modes at the last of them, as the process stopped.
  int stops() const { return stops_; }
  const termios &modes_at_stop() const { return modes_at_stop_; }
  // The wait status, or -2 while the program runs.
  int status() const { return reaped_ ? status_ : -2; }
  const std::string &out() const { return out_; }
  // setup::signal_after: the signal was sent.
  bool signal_sent() const { return signal_sent_; }
  std::string err() const;

 private:
  void service(int wait_ms);
  void syscall_stop();

  pid_t pid_ = -1;
  int master_ = -1, slave_ = -1, in_pipe_ = -1;
  std::string out_, err_path_;
  termios found_modes_ = {}, modes_at_exit_ = {}, modes_at_stop_ = {};
  int stops_ = 0;
  dispositions found_, at_exit_;
  bool exit_seen_ = false, reaped_ = false;
  // setup::signal_after: the standard output written so far, and whether
  // the text is complete and the signal waits for the write to return.
  std::string signal_after_, written_;
  int signal_at_ = 0;
  bool armed_ = false, signal_sent_ = false;
  int resume_;  // PTRACE_SYSCALL while a signal waits to be sent
  int status_ = 0;
  // What the program will have read once it has the keys typed last.
  unsigned long long typed_ = 0;
};

// At the exit the dispositions were those found, and the terminal's modes
// too unless it went away; and the terminal's modes are those found now.
bool left_as_found(const traced &t, bool terminal_alive = true);

}  // namespace terminal

#endif
