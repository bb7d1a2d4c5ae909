// The emulated DOS machine's own guarantees, and what the 16-bit programs
// do on it that no host comparison shows: the break vectors put back on
// every way out, Ctrl-C swallowed at the menu, the 16-bit Vcc level code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dos/dos_runs.h"

namespace {

session::result machine(const std::vector<std::string> &args,
                        const std::string &keys,
                        std::map<std::string, std::string> env = {}) {
  session::options o;
  o.args = args;
  o.keys = keys;
  o.env = env;
  return session::run(DOSMACHINE_BIN, o);
}

// A DOS program of a few instructions in a .EXE of its own: a 32-byte
// header, no relocations, the stack above the code.
std::string tiny_exe(const std::string &code) {
  std::string exe(32, '\0');
  auto put16 = [&exe](size_t at, unsigned v) {
    exe[at] = (char)(v & 0xFF);
    exe[at + 1] = (char)(v >> 8);
  };
  put16(0, 0x5A4D);
  put16(2, (unsigned)(32 + code.size()));  // bytes in the one page
  put16(4, 1);
  put16(8, 2);      // header paragraphs
  put16(10, 0x10);  // minimum allocation
  put16(12, 0x10);
  put16(16, 0x100);  // SP
  return exe + code;
}

std::string exe_file(const std::string &code) {
  std::string path = session::temp_dir() + "/TINY.EXE";
  session::write_file(path, tiny_exe(code));
  return path;
}

// mov ax,4C00h; int 21h
const std::string kExit("\xB8\x00\x4C\xCD\x21", 5);

bool have(const std::string &program) {
  if (!dos::exe_path(program).empty())
    return true;
  if (dos::required())
    ADD_FAILURE() << "the 16-bit " << program << " is missing";
  return false;
}

TEST(DosMachine, StopsAProgramThatLeavesIntOneBhPointingIntoIt) {
  // mov ax,251Bh; mov dx,1234h; int 21h: INT 1Bh -> PSP:1234, then exit.
  session::result r =
      machine({exe_file("\xB8\x1B\x25\xBA\x34\x12\xCD\x21" + kExit)}, "");
  EXPECT_EQ(r.status, 125);
  EXPECT_NE(r.err.find("INT 1Bh vector left at 0100:1234"), std::string::npos)
      << r.err;
}

TEST(DosMachine, StopsAProgramAtAServiceItDoesNotProvide) {
  session::result r = machine({exe_file("\xB4\x99\xCD\x21" + kExit)}, "");
  EXPECT_EQ(r.status, 125);
  EXPECT_NE(r.err.find("INT 21h service 99h"), std::string::npos) << r.err;
}

// The machine has no coprocessor, as a 386SX board without one.
TEST(DosMachine, StopsAProgramAtItsFirstX87Instruction) {
  struct {
    const char *what;
    std::string code;
  } probes[] = {
      {"fninit", "\xDB\xE3"},
      {"fwait", "\x9B"},
      {"fld dword [0]", std::string("\xD9\x06\x00\x00", 4)},
  };
  for (const auto &p : probes) {
    session::result r = machine({exe_file("\x90" + p.code + kExit)}, "");
    EXPECT_EQ(r.status, 125) << p.what;
    EXPECT_NE(r.err.find("CPU exception 07h at 0110:0001"), std::string::npos)
        << p.what << ": " << r.err;
  }
}

TEST(DosMachine, CtrlCEndsAProgramThatKeptDosBreakHandler) {
  // mov ah,08h; int 21h; then exit: Ctrl-C ends it before the exit.
  session::result r = machine({exe_file("\xB4\x08\xCD\x21" + kExit)}, "\x03");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "^C\r\n");
  EXPECT_EQ(r.err, "");
}

struct way_out {
  const char *program;
  std::vector<std::string> args;
  const char *keys;
  int status;
};

void PrintTo(const way_out &w, std::ostream *os) {
  *os << w.program;
  for (const std::string &a : w.args)
    *os << " " << a;
}

class BreakVectors : public testing::TestWithParam<way_out> {};

// The machine ends with 125 and names the vector when one is not back.
TEST_P(BreakVectors, AreBackAfterTheProgramEnds) {
  const way_out &w = GetParam();
  if (!have(w.program))
    GTEST_SKIP() << "the 16-bit build is missing";
  std::vector<std::string> args = {dos::exe_path(w.program)};
  args.insert(args.end(), w.args.begin(), w.args.end());
  session::result r = machine(args, w.keys, {{"ALL03_CARD", "none"}});
  EXPECT_EQ(r.status, w.status) << r.err;
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, BreakVectors,
    testing::Values(way_out{"avrprog", {"-s"}, "\rq", 0},
                    way_out{"avrprog", {"-h"}, "", 1},
                    way_out{"avrprog", {"-s", "-H", "x"}, "", 1},
                    way_out{"mcsprog", {"-s"}, "\rq", 0},
                    way_out{"mcsprog", {"-h"}, "", 1}));

TEST(DosMachine, CtrlCAtTheMenuIsSwallowedByTheProgramsHandler) {
  if (!have("avrprog"))
    GTEST_SKIP() << "the 16-bit build is missing";
  session::result r = machine({dos::exe_path("avrprog"), "-s"}, "\r\x03q",
                              {{"ALL03_CARD", "none"}});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string tail = "Enter command: ^C\r\nq\r\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// init_h's Vcc level for 0 V: the sum kept at extended precision gives 14.
TEST(DosMachine, IdleStateWritesVccCodeFourteen) {
  if (!have("avrprog"))
    GTEST_SKIP() << "the 16-bit build is missing";
  std::string trace = session::temp_dir() + "/trace";
  session::result r =
      machine({dos::exe_path("avrprog"), "-h"}, "", {{"ALL03_TRACE", trace}});
  EXPECT_EQ(r.status, 1);
  std::string t = session::read_file(trace);
  EXPECT_NE(t.find("out 02e0 e7\nout 02e2 0e\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("out 02e2 0f\n"), std::string::npos);
}

}  // namespace
