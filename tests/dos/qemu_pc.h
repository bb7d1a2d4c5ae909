// A PC in QEMU (Debian's qemu-system-x86) without a window, driven over
// QEMU's machine protocol (QMP) on a socket of its own: the text screen
// read from the video memory at B8000h, keys typed, the floppy taken out.
#ifndef TESTS_DOS_QEMU_PC_H
#define TESTS_DOS_QEMU_PC_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace qemu {

// Whether QEMU is installed, and whether it runs at all on this machine
// (an empty machine started and ended); why not, in *why.
bool present();
bool runs(std::string *why);

class pc {
 public:
  // A PC of the '90s with 16 MB that boots from the floppy in drive A:
  // (a raw image, read-only), then from the first hard disk (a raw image).
  pc(const std::string &floppy, const std::string &hard_disk);
  ~pc();
  pc(const pc &) = delete;
  pc &operator=(const pc &) = delete;

  // Whether QEMU started and answers; else what it said, in error().
  bool running() const { return fd_ >= 0; }
  const std::string &error() const { return error_; }

  // The text screen: 25 rows of 80 characters, blanks at the end cut.
  std::vector<std::string> screen();
  // Waits, up to 20 s, until the screen shows the row at least count
  // times; the screen as last read.
  std::vector<std::string> wait_for(const std::string &row, int count);
  // A key pressed and let go, by its QEMU name ("ret", "spc", "a").
  void key(const std::string &name);
  // The floppy taken out of drive A:.
  void eject_floppy();

 private:
  // One command, as JSON; its answer, the events before it passed over.
  std::string command(const std::string &json);
  std::string read_line();

  std::string dir_, error_, pending_;
  pid_t pid_ = -1;
  int fd_ = -1;
};

// How often the row appears on the screen.
int count_rows(const std::vector<std::string> &screen, const std::string &row);

}  // namespace qemu

#endif
