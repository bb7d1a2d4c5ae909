// What every virtual chip model shares, between the socket and the chip's
// own datasheet rules: its memories kept in a chip file while one is named
// (sim/chip_file.h), the faults put into it on purpose (pc/faults.h) and
// its reports, which name the operation under way. The chip says only what
// is its own: where its memories lie, and the chip its file names.
#ifndef SIM_VIRTUAL_CHIP_H
#define SIM_VIRTUAL_CHIP_H

#include <stdarg.h>
#include <stddef.h>

#include "sim/card.h"
#include "sim/chip_file.h"
#include "sim/events.h"

namespace sim {

class virtual_chip : public socket_device {
 public:
  // Into the socket of the card.
  void attach(card &socket) { socket.plug(this); }
  // The memories kept in state_file from one run to the next; false, with
  // the message, when the file cannot serve (sim/chip_file.h).
  bool keep_in(const char *state_file, char *error, size_t size);
  // A change of the memories, told to the chip file (a test's own changes
  // too).
  void stored(const void *at, size_t n) { file_.stored(at, n); }

  // The memories stay the chip's own once the file is let go.
  bool close_state(char *error, size_t size) final {
    return file_.close(error, size);
  }
  bool check_state(char *error, size_t size) final {
    return file_.check(error, size);
  }
  void abandon_state(void) final { file_.abandon(); }
  // The faults put in replace those put in before; a part made faulty
  // stays so.
  void set_faults(bool never_ready, long bad_cell) final {
    never_ready_ = never_ready;
    bad_cell_ = bad_cell;
  }

 protected:
  // name: as the chip's reports name it (static storage). stuck: a part
  // made faulty, whose RDY/BSY never returns once a write has begun.
  virtual_chip(const char *name, bool stuck) : name_(name), stuck_(stuck) {}

  // Where the chip keeps its memories, and the chip its file names.
  struct memory_layout {
    const char *file_as;
    void *at;
    size_t size;
  };
  virtual memory_layout layout() = 0;
  // The memories as a file gave them: bits they cannot hold are put right
  // (and stored).
  virtual void taken(void) {}

  // Once a write has begun, RDY/BSY never returns.
  bool never_ready() const { return stuck_ || never_ready_; }
  // The flash byte at this address of the chip's flash takes a write.
  bool takes_write(long address) const { return address != bad_cell_; }

  // A report naming its datasheet rule, made during op_.
  void say(event_kind kind, const char *rule, const char *fmt, va_list ap);
  const char *op_ = nullptr;  // the operation under way, for reports

 private:
  chip_file file_;
  const char *name_;
  bool stuck_;
  bool never_ready_ = false;  // a fault put in
  long bad_cell_ = -1;        // a fault put in: a byte that takes no write
};

}  // namespace sim

#endif
