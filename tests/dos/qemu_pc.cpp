/*
 * Starts QEMU as a child process and steers it with JSON lines over a Unix socket in a temporary
 * folder. The constructor forks, connects and opens the command mode; each later action goes
 * through command(), which writes a line and has read_line() fetch the answer. The socket's
 * descriptor doubles as the state: while it is -1, running() is false and command() returns an
 * empty string at once. The folder also holds QEMU's log and the screen dump, so it is removed
 * last, after the process has ended.
 */
#include "tests/dos/qemu_pc.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "tests/util/session.h"

namespace qemu {

namespace {

const char kQemu[] = "/usr/bin/qemu-system-i386";
const int kTimeoutMs = 20000;
// The colour text screen: a character and its attribute per cell.
const long kTextMemory = 0xB8000;
const int kRows = 25, kColumns = 80;

long now_ms() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// ms must stay below 1000, since nanosleep() refuses a tv_nsec of a whole second or more.
void pause_ms(int ms) {
  struct timespec t = {0, ms * 1000000L};
  nanosleep(&t, nullptr);
}

// Ends the process, at once if it does not end within a second.
void end_process(pid_t pid) {
  for (int i = 0; i < 100; i++) {
    if (waitpid(pid, nullptr, WNOHANG) == pid)
      return;
    pause_ms(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

bool present() { return access(kQemu, X_OK) == 0; }

bool runs(std::string *why) {
  session::options o;
  o.args = {"-no-user-config", "-nodefaults", "-display", "none",
            "-machine",        "none",        "-qmp",     "stdio"};
  o.keys = "{\"execute\":\"qmp_capabilities\"}\n{\"execute\":\"quit\"}\n";
  o.timeout_s = 20;
  session::result r = session::run(kQemu, o);
  *why = r.err;
  return r.status == 0;
}

pc::pc(const std::string &floppy, const std::string &hard_disk) {
  dir_ = session::temp_dir();
  std::string socket_path = dir_ + "/qmp", log = dir_ + "/qemu.log";
  // Commas separate -drive's options: a file name with one would need them
  // doubled.
  for (const std::string &f : {floppy, hard_disk, dir_})
    if (f.find(',') != std::string::npos) {
      error_ = "a comma in " + f;
      return;
    }
  std::vector<std::string> args = {
      kQemu,
      "-no-user-config",
      "-nodefaults",
      "-display",
      "none",
      "-vga",
      "std",
      "-machine",
      "pc",
      "-accel",
      "tcg",
      "-m",
      "16",
      "-boot",
      "order=ac,menu=off",
      "-drive",
      "if=floppy,index=0,format=raw,readonly=on,file=" + floppy,
      "-drive",
      "if=ide,index=0,format=raw,file=" + hard_disk,
      "-qmp",
      "unix:" + socket_path + ",server=on,wait=off"};
  pid_ = fork();
  if (pid_ == 0) {
    int null = open("/dev/null", O_RDWR);
    int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    std::vector<char *> argv;
    for (std::string &a : args)
      argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(kQemu, argv.data());
    // Reached only when execv() fails. _exit() skips the exit handlers and stdio buffers copied
    // from the parent, which sees the child end in its connect loop.
    _exit(127);
  }
  if (pid_ < 0) {
    error_ = std::string("fork: ") + strerror(errno);
    return;
  }
  struct sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
  long start = now_ms();
  while (fd_ < 0) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is reaped and its number may go to another process, so the destructor must not
      // wait for it or kill it.
      pid_ = -1;
      error_ = "QEMU ended at start: " + session::read_file(log);
      return;
    }
    // QEMU makes the socket some time after the fork, so early connects can fail; each try takes a
    // new descriptor.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, (struct sockaddr *)&addr, sizeof addr) == 0) {
      fd_ = fd;
      break;
    }
    close(fd);
    if (now_ms() - start > kTimeoutMs) {
      error_ = "QEMU's socket never answered: " + session::read_file(log);
      return;
    }
    pause_ms(10);
  }
  // The greeting, then the commands are open.
  read_line();
  command("{\"execute\":\"qmp_capabilities\"}");
}

pc::~pc() {
  if (fd_ >= 0) {
    command("{\"execute\":\"quit\"}");
    // command() may have closed the socket itself when no answer came, hence the second look.
    if (fd_ >= 0)
      close(fd_);
  }
  if (pid_ > 0)
    end_process(pid_);
  session::remove_tree(dir_);
}

std::string pc::read_line() {
  long start = now_ms();
  size_t end = 0;
  while (fd_ >= 0 && (end = pending_.find('\n')) == std::string::npos) {
    struct pollfd p = {fd_, POLLIN, 0};
    // The limit is for the whole line, not for each poll(): if the first piece took 15 s, 5 s are
    // left.
    int left = kTimeoutMs - (int)(now_ms() - start);
    char buf[4096];
    ssize_t n =
        left > 0 && poll(&p, 1, left) == 1 ? read(fd_, buf, sizeof buf) : -1;
    if (n <= 0) {
      error_ = n == 0 ? "QEMU closed its socket" : "QEMU did not answer";
      close(fd_);
      fd_ = -1;
      break;
    }
    pending_.append(buf, (size_t)n);
  }
  if (fd_ < 0)
    return "";
  std::string line = pending_.substr(0, end);
  // Bytes after the line end stay in pending_: one read() can bring an event and an answer
  // together.
  pending_.erase(0, end + 1);
  return line;
}

std::string pc::command(const std::string &json) {
  if (fd_ < 0)
    return "";
  std::string out = json + "\n";
  if (write(fd_, out.data(), out.size()) != (ssize_t)out.size()) {
    error_ = "QEMU's socket took no command";
    return "";
  }
  for (;;) {
    std::string line = read_line();
    // A lost connection ends the loop too: read_line() then returns an empty string, which is no
    // event.
    if (line.find("\"event\"") == std::string::npos) {
      if (line.find("\"error\"") != std::string::npos)
        error_ = json + ": " + line;
      return line;
    }
  }
}

std::vector<std::string> pc::screen() {
  std::string file = dir_ + "/screen";
  command("{\"execute\":\"pmemsave\",\"arguments\":{\"val\":" +
          std::to_string(kTextMemory) +
          ",\"size\":" + std::to_string(kRows * kColumns * 2) +
          ",\"filename\":\"" + file + "\"}}");
  std::string cells = session::read_file(file);
  std::vector<std::string> rows;
  for (int r = 0; r < kRows; r++) {
    std::string row;
    for (int c = 0; c < kColumns; c++) {
      // Row 1, column 2 is cell 82: its character is at byte 164, its attribute at 165, which is
      // skipped. A short dump is filled up with blanks.
      size_t at = (size_t)(r * kColumns + c) * 2;
      row += at < cells.size() ? cells[at] : ' ';
    }
    // On a blank row find_last_not_of() gives npos, and npos + 1 wraps to 0, so the whole row is
    // cut.
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

// Whole rows are compared as screen() cuts them, so a row given with blanks at its end never
// matches. After a timeout the last screen is returned all the same, and the caller has to count
// again.
std::vector<std::string> pc::wait_for(const std::string &row, int count) {
  long start = now_ms();
  std::vector<std::string> s = screen();
  while (running() && count_rows(s, row) < count &&
         now_ms() - start < kTimeoutMs) {
    pause_ms(20);
    s = screen();
  }
  return s;
}

void pc::key(const std::string &name) {
  command(
      "{\"execute\":\"send-key\",\"arguments\":{\"keys\":[{\"type\":"
      "\"qcode\",\"data\":\"" +
      name + "\"}]}}");
}

void pc::eject_floppy() {
  command(
      "{\"execute\":\"eject\",\"arguments\":{\"device\":\"floppy0\","
      "\"force\":true}}");
}

int count_rows(const std::vector<std::string> &screen, const std::string &row) {
  int n = 0;
  for (const std::string &r : screen)
    n += r == row;
  return n;
}

}  // namespace qemu
