// The waveform of the virtual socket (ALL03_VCD), read back by readers
// written elsewhere: GTKWave's own tools (vcd2fst parses the dump, fst2vcd
// and fstminer read what it made) and sigrok's (sigrok-cli, which shows no
// scopes). The dump holds every pin and the supplies, each signal by a name
// of its own, and shows each program's protocol in its order; a session
// with a dump gives the same screens and port trace as one without.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/util/programs.h"
#include "tests/util/session.h"

namespace {

struct change {
  unsigned long long time;
  std::string signal;  // socket.p19_XTAL1.p19_XTAL1_level
  std::string value;
};

session::result tool(const char *program, std::vector<std::string> args) {
  session::options o;
  o.args = std::move(args);
  return session::run(program, o);
}

struct dump {
  std::string dir;
  session::result r;
  std::string declared;         // fst2vcd's text of the file
  std::vector<change> changes;  // every change to 0 and to 1, in time order
};

// Runs a program with the dump on, and reads the dump with GTKWave's tools.
dump run_dumped(const char *bin, std::vector<std::string> args,
                const std::string &keys,
                std::map<std::string, std::string> files = {}) {
  dump d;
  d.dir = session::temp_dir();
  d.r = session::run_in_folder(bin,
                               {.args = std::move(args),
                                .keys = keys,
                                .env = {{"ALL03_VCD", d.dir + "/socket.vcd"}},
                                .files = std::move(files),
                                .dir = d.dir})
            .r;
  session::result c =
      tool("/usr/bin/vcd2fst", {d.dir + "/socket.vcd", d.dir + "/socket.fst"});
  EXPECT_EQ(c.status, 0) << c.out << c.err;
  d.declared = tool("/usr/bin/fst2vcd", {d.dir + "/socket.fst"}).out;
  for (const char *bit : {"0", "1"}) {
    std::istringstream in(tool("/usr/bin/fstminer",
                               {"-d", d.dir + "/socket.fst", "-m", bit, "-c"})
                              .out);
    std::string stamp, name, value;
    while (in >> stamp >> name >> value)
      if (stamp[0] == '#')
        d.changes.push_back({std::stoull(stamp.substr(1)), name, value});
  }
  std::stable_sort(
      d.changes.begin(), d.changes.end(),
      [](const change &a, const change &b) { return a.time < b.time; });
  return d;
}

// A pin's signal by its full name in GTKWave's tree: "p19_XTAL1", "level"
// give socket.p19_XTAL1.p19_XTAL1_level.
std::string pin_signal(const std::string &pin, const char *what) {
  return "socket." + pin + "." + pin + "_" + what;
}

// The edges of the pins' levels named, in order: "XTAL1+" for a rise of
// p19_XTAL1's level, "OE-" for a fall.
std::string edges(const dump &d,
                  const std::vector<std::pair<std::string, std::string>> &of) {
  std::string out;
  std::map<std::string, std::string> last;
  for (const change &c : d.changes) {
    for (const auto &o : of) {
      if (c.signal != pin_signal(o.first, "level"))
        continue;
      auto was = last.find(c.signal);
      if (was != last.end() && was->second != c.value)
        out += o.second + (c.value == "1" ? "+" : "-") + " ";
      last[c.signal] = c.value;
    }
  }
  return out;
}

TEST(Vcd, HoldsEveryPinAndTheSupplies) {
  dump d = run_dumped(AVRPROG_BIN, {"-s"}, "s\r\rq");
  ASSERT_EQ(d.r.status, 0) << d.r.err;
  for (int p = 1; p <= 40; p++) {
    char prefix[8];
    snprintf(prefix, sizeof prefix, "p%02d", p);
    size_t at = d.declared.find("$scope module " + std::string(prefix));
    ASSERT_NE(at, std::string::npos) << prefix;
    size_t end = d.declared.find("$upscope", at);
    std::string pin = d.declared.substr(at, end - at);
    EXPECT_NE(pin.find("_level $end"), std::string::npos) << pin;
    EXPECT_NE(pin.find("_drive $end"), std::string::npos) << pin;
  }
  EXPECT_NE(d.declared.find("$scope module p19_XTAL1 $end"), std::string::npos);
  EXPECT_NE(d.declared.find("$scope module p09_RESET $end"), std::string::npos);
  size_t supplies = d.declared.find("$scope module supplies $end");
  ASSERT_NE(supplies, std::string::npos);
  for (const char *supply : {"Vcc", "Vhh", "Vop"})
    EXPECT_NE(
        d.declared.find(std::string(" supply_") + supply + " $end", supplies),
        std::string::npos)
        << supply;
  for (const char *chip :
       {" chip_mode $end", " chip_busy $end", " chip_address $end",
        " chip_data $end", " chip_command $end"})
    EXPECT_NE(d.declared.find(chip), std::string::npos) << chip;
}

// Each signal's own name tells it from every other, scopes left aside, as
// readers without them (sigrok, PulseView) show them: a pin's level and its
// drive carry the pin's number and name, the supplies and the chip's state
// their part.
TEST(Vcd, EverySignalHasANameOfItsOwn) {
  dump d = run_dumped(AVRPROG_BIN, {"-s"}, "s\r\rq");
  ASSERT_EQ(d.r.status, 0) << d.r.err;
  std::istringstream in(d.declared);
  std::multiset<std::string> names;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string var, type, size, id, name;
    if (words >> var >> type >> size >> id >> name && var == "$var")
      names.insert(name);
  }
  EXPECT_EQ(names.size(), 40u * 2 + 3 + 5);
  for (const std::string &n : names)
    EXPECT_EQ(names.count(n), 1u) << n;
  for (const char *n : {"p19_XTAL1_level", "p19_XTAL1_drive", "p09_RESET_level",
                        "p09_RESET_drive", "p40_VCC_level", "p20_GND_drive",
                        "supply_Vhh", "chip_mode", "chip_busy"})
    EXPECT_EQ(names.count(n), 1u) << n;
}

// sigrok-cli lists every pin's level apart by its name. Debian's libsigrok
// (0.5) reads one-bit signals only, and stops at the first value of a wider
// one: with the drives' and the chip's vectors left out of the changes, it
// reads the levels through and sees the signature read's four loads on
// XTAL1 and its three read windows on OE.
TEST(Vcd, SigrokTellsThePinsApartAndReadsTheirLevels) {
  dump d = run_dumped(AVRPROG_BIN, {"-s"}, "s\r\rq");
  ASSERT_EQ(d.r.status, 0) << d.r.err;
  std::string vcd = d.dir + "/socket.vcd";
  session::result shown =
      tool("/usr/bin/sigrok-cli", {"-i", vcd, "-I", "vcd", "--show"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  std::set<std::string> channels;
  std::istringstream in(shown.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("- ", 0) == 0 && line.find(": logic") != std::string::npos)
      channels.insert(line.substr(2, line.find(": logic") - 2));
  EXPECT_EQ(channels.size(), 41u) << shown.out;
  for (int p = 1; p <= 40; p++) {
    char prefix[8];
    snprintf(prefix, sizeof prefix, "p%02d_", p);
    auto at = channels.lower_bound(prefix);
    ASSERT_NE(at, channels.end()) << prefix;
    EXPECT_EQ(at->rfind(prefix, 0), 0u) << prefix << ": " << shown.out;
    EXPECT_EQ(at->substr(at->size() - 6), "_level") << *at;
  }
  EXPECT_EQ(channels.count("chip_busy"), 1u);

  // The levels' changes alone, every signal still declared.
  std::istringstream whole(session::read_file(vcd));
  std::string levels;
  for (std::string line; std::getline(whole, line);)
    if (line[0] != 'b')
      levels += line + "\n";
  session::write_file(d.dir + "/levels.vcd", levels);
  session::result csv =
      tool("/usr/bin/sigrok-cli",
           {"-i", d.dir + "/levels.vcd", "-I", "vcd:downsample=100", "-C",
            "p19_XTAL1_level,p12_PD2_level", "-O", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  int xtal1_rises = 0, oe_falls = 0;
  std::string last;
  std::istringstream rows(csv.out);
  for (std::string row; std::getline(rows, row);) {
    if (row.size() != 3 || row[1] != ',')
      continue;  // the header lines
    if (last.size() == 3) {
      xtal1_rises += last[2] == '0' && row[2] == '1';
      oe_falls += last[0] == '1' && row[0] == '0';
    }
    last = row;
  }
  EXPECT_EQ(xtal1_rises, 4) << csv.out.substr(0, 2000);
  EXPECT_EQ(oe_falls, 4) << csv.out.substr(0, 2000);
}

// A signature read: the command load, then for each byte an address load
// and an OE read window.
TEST(Vcd, AvrLoadPulsesAndReadWindowsInOrder) {
  dump d = run_dumped(AVRPROG_BIN, {"-s"}, "s\r\rq");
  ASSERT_EQ(d.r.status, 0) << d.r.err;
  EXPECT_EQ(edges(d, {{"p19_XTAL1", "XTAL1"}, {"p12_PD2", "OE"}}),
            "OE+ XTAL1+ XTAL1- XTAL1+ XTAL1- OE- OE+ XTAL1+ XTAL1- OE- OE+ "
            "XTAL1+ XTAL1- OE- OE+ OE- ");
  // 12 V reaches RESET inside the command and leaves it at the end.
  bool vhh_on_reset = false;
  for (const change &c : d.changes)
    if (c.signal == pin_signal("p09_RESET", "drive") && c.value == "0101")
      vhh_on_reset = true;
  EXPECT_TRUE(vhh_on_reset);
}

// Three code bytes written: the mode pins give "write code data" (P2.6
// low, P2.7, P3.6, P3.7 high) before each PROG pulse.
TEST(Vcd, At89ProgPulsesAfterTheModePins) {
  std::string image(3, '\x5a');
  dump d =
      run_dumped(MCSPROG_BIN, {"in.bin"}, "2\r\rp\r\rq", {{"in.bin", image}});
  ASSERT_EQ(d.r.status, 0) << d.r.err;
  std::string e = edges(d, {{"p27_P2_6", "P2.6"},
                            {"p28_P2_7", "P2.7"},
                            {"p16_P3_6", "P3.6"},
                            {"p17_P3_7", "P3.7"},
                            {"p30_ALE_PROG", "PROG"}});
  size_t first_pulse = e.find("PROG-");
  ASSERT_NE(first_pulse, std::string::npos) << e;
  std::string before = e.substr(0, first_pulse);
  for (const char *mode : {"P2.7+", "P3.6+", "P3.7+"})
    EXPECT_NE(before.find(mode), std::string::npos) << e;
  std::string pulses = e.substr(first_pulse);
  EXPECT_EQ(pulses.substr(0, 36), "PROG- PROG+ PROG- PROG+ PROG- PROG+ ") << e;
  EXPECT_EQ(pulses.find("P2."), pulses.find("P2.7-")) << e;
}

// The dump only looks: screens, port trace and chip as without it.
TEST(Vcd, SessionIsTheSameWithAndWithoutTheDump) {
  std::string image(64, '\x11');
  std::string outs[2], traces[2];
  for (int with = 0; with < 2; with++) {
    session::folder_options o = {.args = {"in.bin"},
                                 .keys = "2\r\re\r\rp\r\rv\r\rs\r\rq",
                                 .files = {{"in.bin", image}},
                                 .trace = "trace",
                                 .dir = session::temp_dir()};
    if (with)
      o.env["ALL03_VCD"] = o.dir + "/socket.vcd";
    session::folder_result f = session::run_in_folder(MCSPROG_BIN, o);
    EXPECT_EQ(f.r.status, 0) << f.r.err;
    EXPECT_EQ(f.r.err, "");
    outs[with] = f.r.out;
    traces[with] = f.trace;
  }
  EXPECT_EQ(outs[0], outs[1]);
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_NE(outs[0].find("Errors: 0\n"), std::string::npos);
}

TEST(Vcd, OnlyTheVirtualCardHasASocketToShow) {
  session::result r =
      programs::avrprog({"-s"}, "q",
                        {{"ALL03_CARD", "none"},
                         {"ALL03_VCD", session::temp_dir() + "/socket.vcd"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("ALL03_VCD="), std::string::npos) << r.err;
}

}  // namespace
