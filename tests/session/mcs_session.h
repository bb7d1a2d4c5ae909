// mcsprog run as a user runs it, for the session tests: keys on standard
// input, the virtual chip's memories in a chip file before and after, the
// port trace, and what the trace says about the supplies of each command.
#ifndef TESTS_SESSION_MCS_SESSION_H
#define TESTS_SESSION_MCS_SESSION_H

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/util/chip_files.h"
#include "tests/util/port_trace.h"
#include "tests/util/session.h"

namespace mcssession {

// The virtual chip in the socket: its flash and a byte of lock bits (bit
// n - 1: lock bit n programmed), as its chip file holds them.
struct chip_image {
  std::string name = "at89c52";  // ALL03_CHIP
  std::string code;              // empty: a fresh chip
  int locks = 0;

  std::string memories() const {
    std::string c = code;
    c.resize(chip_files::flash_bytes(name), '\xff');
    return c + (char)locks;
  }
  static chip_image of(const std::string &name, const std::string &m) {
    chip_image c;
    c.name = name;
    size_t n = chip_files::flash_bytes(name);
    c.code = m.substr(0, n);
    c.locks = (unsigned char)m[n];
    return c;
  }
};

struct run_options {
  std::vector<std::string> args;
  chip_image chip;  // the chip in the socket and what it holds
  bool empty_socket = false;
  bool trace = false;
  std::map<std::string, std::string> files;  // put in the working directory
};

struct run_result : session::folder_result {
  explicit run_result(session::folder_result f)
      : session::folder_result(std::move(f)) {}
  chip_image chip;  // after the run
  bool has(const std::string &text) const {
    return r.out.find(text) != std::string::npos;
  }
};

inline run_result mcsprog(const std::string &keys, const run_options &ro) {
  session::folder_options o = {
      .args = ro.args,
      .keys = keys,
      .env = {{"ALL03_CHIP", ro.empty_socket ? "none" : ro.chip.name}},
      .files = ro.files,
      .trace = ro.trace ? "trace" : "",
      .chip_file = "chip",
      .dir = session::temp_dir()};
  if (!ro.chip.code.empty() || ro.chip.locks) {
    EXPECT_TRUE(
        chip_files::write(o.dir + "/chip", ro.chip.name, ro.chip.memories()));
  }
  run_result out(session::run_in_folder(MCSPROG_BIN, o));
  std::string memories;
  if (!ro.empty_socket) {
    EXPECT_TRUE(chip_files::read(out.path("chip"), ro.chip.name, &memories));
  }
  if (!memories.empty())
    out.chip = chip_image::of(ro.chip.name, memories);
  return out;
}

// What one powered stretch of the trace (a chip command, from Vcc reaching
// pin 40 to the idle socket) put on the pins.
struct powered {
  bool vpp_12v = false;  // Vhh switched to EA/VPP
  std::string wrong;     // the first supply anywhere else, or at a wrong level
};

// Splits the trace of the card at 0x2E0 into the chip commands' powered
// stretches. Vcc may reach pin 40 only, Vhh pin 31 only and only at 12 V;
// Vop, Vhh-c and the vop24 paths stay off.
inline std::vector<powered> powered_stretches(const std::string &trace) {
  std::vector<powered> out;
  unsigned vhh_level = 0;
  bool on = false;
  for (const port_trace::reg &w : port_trace::writes_at(trace, 0x2E0)) {
    unsigned id = w.id, value = w.value;
    if (id == 0xED) {
      if ((value & 1) && !on)
        out.push_back(powered());
      on = value & 1;
    }
    std::string bad;
    if (id == 0xE6) {
      vhh_level = value;
    } else if (id >= 0xE8 && id <= 0xEC) {
      if (value)
        bad = "Vop";
    } else if (id == 0xED) {
      if (value & ~1u)
        bad = "Vcc";
    } else if (id == 0xEE) {
      if (value)
        bad = "Vcc";
    } else if (id == 0xEF) {
      if (value & ~0x30u)
        bad = "other_en";
    } else if (id == 0xF5 || id == 0xF6) {
      if (value)
        bad = "Vhh-c";
    } else if (id >= 0xF0 && id <= 0xF4) {
      bool vpp = id == 0xF3 && (value & 0x40);
      if (value & ~(id == 0xF3 ? 0x40u : 0u))
        bad = "Vhh";
      if (vpp && vhh_level != 210)
        bad = "Vhh level";
      if (vpp && !out.empty())
        out.back().vpp_12v = true;
      if (vpp && !on)
        bad = "Vhh unpowered";
    }
    if (!bad.empty() && !out.empty() && out.back().wrong.empty()) {
      std::ostringstream s;
      s << bad << ": id " << std::hex << id << " value " << value;
      out.back().wrong = s.str();
    }
  }
  return out;
}

// A low pulse on ALE/PROG in the trace, with the mode and the address the
// logic outputs gave the chip as PROG fell (the register shadows rebuilt
// from the writes).
struct prog_pulse {
  int mode;  // P2.6 bit 0, P2.7 bit 1, P3.6 bit 2, P3.7 bit 3
  unsigned address;
};

inline std::vector<prog_pulse> prog_pulses(const std::string &trace) {
  std::vector<prog_pulse> out;
  unsigned ttl[5] = {0, 0, 0, 0, 0};
  for (const port_trace::reg &w : port_trace::writes_at(trace, 0x2E0)) {
    unsigned id = w.id, value = w.value;
    if (id < 0xE0 || id > 0xE4)
      continue;
    bool fell = id == 0xE3 && (ttl[3] & 0x20) && !(value & 0x20) &&
                (ttl[1] & 0x01);  // PROG falls with RST high
    ttl[id - 0xE0] = value;
    if (!fell)
      continue;
    int mode = (ttl[3] >> 2 & 1) | (ttl[3] >> 3 & 1) << 1 |
               (ttl[1] >> 7 & 1) << 2 | (ttl[2] & 1) << 3;
    unsigned a = ttl[0] | (ttl[2] >> 4) << 8 | (ttl[3] & 3) << 12;
    out.push_back({mode, a});
  }
  return out;
}

// A normal end, no damage, no card fault (a live socket while a key is read
// among them) and, unless expected, no protocol error.
inline void expect_safe(const run_result &o, bool protocol_errors = false) {
  EXPECT_FALSE(o.r.timed_out);
  EXPECT_EQ(o.r.status, 0) << o.r.err;
  EXPECT_EQ(o.r.err.find("DAMAGE"), std::string::npos) << o.r.err;
  EXPECT_EQ(o.r.err.find("card fault"), std::string::npos) << o.r.err;
  if (!protocol_errors) {
    EXPECT_EQ(o.r.err, "");
  }
  for (const powered &p : powered_stretches(o.trace))
    EXPECT_EQ(p.wrong, "");
}

}  // namespace mcssession

#endif
