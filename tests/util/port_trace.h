// Port traffic as the tests read it: the lines of a trace file (the host's
// ALL03_TRACE, "out 02e0 e5", "in 02e2 ff"), the port accesses they stand
// for, and the register accesses the hardware layer makes of those: an
// id-port write, then a data-port write or read.
#ifndef TESTS_UTIL_PORT_TRACE_H
#define TESTS_UTIL_PORT_TRACE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace port_trace {

struct access {
  bool out;
  uint16_t port;
  uint8_t value;
  bool operator==(const access &) const = default;
};

struct reg {
  bool write;
  int id;
  int value;
  bool operator==(const reg &) const = default;
};

// The accesses of a trace file, in order.
std::vector<access> parse(const std::string &text);
// Accesses folded into register accesses (an id-port write followed by a
// data-port write or read); accesses that do not pair up are skipped.
std::vector<reg> regs(const std::vector<access> &accesses);
// The register writes of a trace file that reach the card at base: only
// its own two ports.
std::vector<reg> writes_at(const std::string &text, unsigned base);

}  // namespace port_trace

#endif
