// The emulated DOS machine's own guarantees, its DPMI host's among them,
// and what the DOS programs do on it that no host comparison shows: the
// break vectors put back on every way out, Ctrl-C swallowed at the menu by
// the 16-bit build and a key of its own in the 32-bit one, the Vcc level
// codes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <string>
#include <vector>

#include "tests/dos/dos_runs.h"
#include "tests/util/programs.h"
#include "tests/util/terminal_screen.h"
#include "tests/util/terminal_session.h"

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

bool have(const std::string &program, int bits) {
  if (!dos::exe_path(program, bits).empty())
    return true;
  if (dos::required())
    ADD_FAILURE() << "the " << bits << "-bit " << program << " is missing";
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

// A relocation table that runs past the end of the file: DOS cannot read
// it, and the machine refuses the file before anything runs.
TEST(DosMachine, RefusesAnExeWhoseRelocationTableLeavesTheFile) {
  std::string exe = tiny_exe(kExit);
  exe[6] = 100;  // relocations: 400 bytes of table
  exe[24] = 28;  // the table right after the fixed header
  std::string path = session::temp_dir() + "/TINY.EXE";
  session::write_file(path, exe);
  session::result r = machine({path}, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("TINY.EXE: header does not match the file"),
            std::string::npos)
      << r.err;
}

TEST(DosMachine, CtrlCEndsAProgramThatKeptDosBreakHandler) {
  // mov ah,08h; int 21h; then exit: Ctrl-C ends it before the exit.
  session::result r = machine({exe_file("\xB4\x08\xCD\x21" + kExit)}, "\x03");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "^C\r\n");
  EXPECT_EQ(r.err, "");
}

// Machine code with its zero bytes.
template <size_t N>
std::string code(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

// DOSMACHINE_CPU=8086 or 286 shows a program an older CPU: FLAGS bits
// 12-15 as PUSHF shows them on that CPU after real-mode code tried to
// clear them and to set them (the 386 lets IOPL and NT be set, never bit
// 15), and a stop at the first instruction that CPU lacks.
std::string flags_probe(uint8_t op, uint16_t bits) {
  std::string c = "\x9C\x58";  // pushf; pop ax
  c += (char)op;               // and ax,imm16 (25h) or or ax,imm16 (0Dh)
  c += (char)(bits & 0xFF);
  c += (char)(bits >> 8);
  // push ax; popf; pushf; pop ax; mov al,ah; and al,0F0h; mov ah,4Ch;
  // int 21h: the status is FLAGS bits 12-15, in its top four bits.
  return c + "\x50\x9D\x9C\x58\x88\xE0\x24\xF0\xB4\x4C\xCD\x21";
}

TEST(DosMachine, OlderCpusShowFlagsAsTheirsShowThem) {
  const std::string cleared = flags_probe(0x25, 0x0FFF),
                    set = flags_probe(0x0D, 0xF000);
  const struct {
    const char *cpu;  // nullptr: not set
    int cleared, set;
  } cpus[] = {{"8086", 0xF0, 0xF0},
              {"286", 0x00, 0x00},
              {"386", 0x00, 0x70},
              {nullptr, 0x00, 0x70}};
  for (const auto &c : cpus) {
    std::map<std::string, std::string> env;
    if (c.cpu)
      env["DOSMACHINE_CPU"] = c.cpu;
    std::string name = c.cpu ? c.cpu : "default";
    EXPECT_EQ(machine({exe_file(cleared)}, "", env).status, c.cleared) << name;
    EXPECT_EQ(machine({exe_file(set)}, "", env).status, c.set) << name;
  }
}

TEST(DosMachine, OlderCpusStopAProgramAtAnInstructionTheyLack) {
  // mov ax,4C07h; int 21h
  const std::string exit7("\xB8\x07\x4C\xCD\x21");
  const struct {
    const char *what, *cpu;
    std::string code;
    const char *message;  // empty: the program runs to its end, status 7
  } probes[] = {
      {"mov eax,0 on the 8086", "8086", code("\x66\xB8\x00\x00\x00\x00"),
       "an instruction the 8086 lacks (66) at 0110:0001"},
      {"mov eax,0 on the 286", "286", code("\x66\xB8\x00\x00\x00\x00"),
       "an instruction the 286 lacks (66) at 0110:0001"},
      {"mov eax,0 on the 386", "386", code("\x66\xB8\x00\x00\x00\x00"), ""},
      {"an address size after ES: on the 286", "286", code("\x26\x67\x8B\x07"),
       "an instruction the 286 lacks (67)"},
      {"mov ax,es:[0] on the 8086", "8086", code("\x26\xA1\x00\x00"), ""},
      {"push 1234h on the 8086", "8086", code("\x68\x34\x12"),
       "an instruction the 8086 lacks (68)"},
      {"push 1234h on the 286", "286", code("\x68\x34\x12"), ""},
      {"smsw ax on the 8086", "8086", code("\x0F\x01\xE0"),
       "an instruction the 8086 lacks (0F)"},
      {"smsw ax on the 286", "286", code("\x0F\x01\xE0"), ""},
      {"movzx ax,bl on the 286", "286", code("\x0F\xB6\xC3"),
       "an instruction the 286 lacks (0F)"},
  };
  for (const auto &p : probes) {
    session::result r = machine({exe_file("\x90" + p.code + exit7)}, "",
                                {{"DOSMACHINE_CPU", p.cpu}});
    if (*p.message) {
      EXPECT_EQ(r.status, 125) << p.what;
      EXPECT_NE(r.err.find(p.message), std::string::npos)
          << p.what << ": " << r.err;
    } else {
      EXPECT_EQ(r.status, 7) << p.what << ": " << r.err;
    }
  }
}

TEST(DosMachine, RefusesACpuItDoesNotModel) {
  session::result r =
      machine({exe_file(kExit)}, "", {{"DOSMACHINE_CPU", "486"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("DOSMACHINE_CPU=486: not understood (use 8086, 286 "
                       "or 386)"),
            std::string::npos)
      << r.err;
}

// A DPMI client of a few instructions: it finds the host (the entry left
// on the stack), gives it its private data from DOS memory, switches to
// protected mode as a 32-bit client and runs the code that follows, in a
// 16-bit segment.
const std::string kFindHost = code(
    "\xB8\x87\x16"  // mov ax,1687h
    "\xCD\x2F"      // int 2Fh
    "\x06\x57");    // push es; push di
const std::string kGivePrivateData = code(
    "\x89\xF3"    // mov bx,si
    "\xB4\x48"    // mov ah,48h
    "\xCD\x21"    // int 21h
    "\x8E\xC0");  // mov es,ax
const std::string kSwitch = code(
    "\x89\xE5"        // mov bp,sp
    "\xB8\x01\x00"    // mov ax,1
    "\xFF\x5E\x00");  // call far [bp]
const std::string kEnter = kFindHost + kGivePrivateData + kSwitch;

struct dpmi_case {
  const char *what;
  std::string client;
  int status;
  const char *message;  // empty: nothing on standard error
};

void PrintTo(const dpmi_case &c, std::ostream *os) { *os << c.what; }

class DpmiHost : public testing::TestWithParam<dpmi_case> {};

// What the machine's DPMI host does with a client: a function it does not
// provide, or a client that keeps what it was given, ends the machine with
// a message; a client that gives all back ends with its own status.
TEST_P(DpmiHost, AnswersTheClient) {
  const dpmi_case &c = GetParam();
  session::result r = machine({exe_file(c.client)}, "");
  EXPECT_EQ(r.status, c.status) << r.err;
  if (*c.message)
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  else
    EXPECT_EQ(r.err, "");
}

// mov ax,0000h; mov cx,1; int 31h: one descriptor, its selector in AX.
const std::string kOneDescriptor = code("\xB8\x00\x00\xB9\x01\x00\xCD\x31");

INSTANTIATE_TEST_SUITE_P(
    Clients, DpmiHost,
    testing::Values(
        dpmi_case{"all given back",
                  kEnter + kOneDescriptor +
                      code("\x89\xC3"                // mov bx,ax
                           "\xB8\x01\x00\xCD\x31"    // mov ax,0001h; int 31h
                           "\xB8\x07\x4C\xCD\x21"),  // mov ax,4C07h; int 21h
                  7, ""},
        dpmi_case{"a function not provided",
                  kEnter + code("\xB8\x02\x00\xCD\x31") + kExit, 125,
                  "INT 31h function 0002h is not provided"},
        dpmi_case{"a descriptor kept", kEnter + kOneDescriptor + kExit, 125,
                  "without giving back 1 descriptors, 0 memory blocks and 0 "
                  "DOS memory blocks"},
        dpmi_case{"a memory block kept",
                  kEnter +
                      code("\xBB\x00\x00\xB9\x00\x10"  // 4 KB
                           "\xB8\x01\x05\xCD\x31") +   // 0501h
                      kExit,
                  125,
                  "without giving back 0 descriptors, 1 memory blocks and 0 "
                  "DOS memory blocks"},
        dpmi_case{"DOS memory kept",
                  kEnter +
                      code("\xBB\x10\x00"             // 16 paragraphs
                           "\xB8\x00\x01\xCD\x31") +  // 0100h
                      kExit,
                  125,
                  "without giving back 0 descriptors, 0 memory blocks and 1 "
                  "DOS memory blocks"},
        dpmi_case{"no private data", kFindHost + kSwitch, 125,
                  "without the host's 16 paragraphs of DOS memory at ES "
                  "(F000h)"},
        dpmi_case{"a 16-bit client",
                  kFindHost + kGivePrivateData +
                      code("\x89\xE5\xB8\x00\x00\xFF\x5E\x00"),
                  125, "16-bit DPMI clients are not provided"}),
    [](const testing::TestParamInfo<dpmi_case> &p) {
      std::string n = p.param.what;
      for (char &ch : n)
        if (!isalnum((unsigned char)ch))
          ch = '_';
      return n;
    });

struct way_out {
  const char *program;
  std::vector<std::string> args;
  const char *keys;
  int status;
  int bits;
};

void PrintTo(const way_out &w, std::ostream *os) {
  *os << w.bits << "-bit " << w.program;
  for (const std::string &a : w.args)
    *os << " " << a;
}

// Every way out, for both DOS builds.
std::vector<way_out> ways_out() {
  const way_out ways[] = {{"avrprog", {"-s"}, "\rq", 0, 0},
                          {"avrprog", {"-h"}, "", 1, 0},
                          {"avrprog", {"-s", "-H", "x"}, "", 1, 0},
                          {"mcsprog", {"-s"}, "\rq", 0, 0},
                          {"mcsprog", {"-h"}, "", 1, 0}};
  std::vector<way_out> all;
  for (int bits : {16, 32})
    for (way_out w : ways) {
      w.bits = bits;
      all.push_back(w);
    }
  return all;
}

class BreakVectors : public testing::TestWithParam<way_out> {};

// The machine ends with 125 and names the vector when one is not back, and
// its DPMI host when the 32-bit program kept memory or descriptors.
TEST_P(BreakVectors, AreBackAfterTheProgramEnds) {
  const way_out &w = GetParam();
  if (!have(w.program, w.bits))
    GTEST_SKIP() << "the DOS build is missing";
  std::vector<std::string> args = {dos::exe_path(w.program, w.bits)};
  args.insert(args.end(), w.args.begin(), w.args.end());
  session::result r = machine(args, w.keys, {{"ALL03_CARD", "none"}});
  EXPECT_EQ(r.status, w.status) << r.err;
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(WaysOut, BreakVectors, testing::ValuesIn(ways_out()));

TEST(DosMachine, CtrlCAtTheMenuIsSwallowedByTheProgramsHandler) {
  if (!have("avrprog", 16))
    GTEST_SKIP() << "the 16-bit build is missing";
  session::result r = machine({dos::exe_path("avrprog", 16), "-s"}, "\r\x03q",
                              {{"ALL03_CARD", "none"}});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string tail = "Enter command: ^C\r\nq\r\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// The 32-bit build reads keys with service 07h: Ctrl-C is key 3, which
// runs no command, and the menu asks for Enter as after any other key.
TEST(DosMachine, CtrlCAtTheMenuIsAKeyOfTheThirtyTwoBitBuild) {
  if (!have("avrprog", 32))
    GTEST_SKIP() << "the 32-bit build is missing";
  session::result r = machine({dos::exe_path("avrprog", 32), "-s"}, "\r\x03\rq",
                              {{"ALL03_CARD", "none"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string after = "Enter command: Press <ENTER>\r\n\33[2J";
  EXPECT_NE(r.out.find(after), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("^C"), std::string::npos);
  std::string tail = "Enter command: q\r\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// init_h's Vcc level for 0 V: the sum kept at extended precision gives 14
// in the 16-bit build, the single-precision sum 15 in the 32-bit one.
TEST(DosMachine, IdleStateWritesTheVccCodeOfEachBuild) {
  const struct {
    int bits;
    const char *code, *other;
  } builds[] = {{16, "0e", "0f"}, {32, "0f", "0e"}};
  for (const auto &b : builds) {
    if (!have("avrprog", b.bits))
      continue;
    std::string trace = session::temp_dir() + "/trace";
    session::result r = machine({dos::exe_path("avrprog", b.bits), "-h"}, "",
                                {{"ALL03_TRACE", trace}});
    EXPECT_EQ(r.status, 1) << b.bits;
    std::string t = session::read_file(trace);
    EXPECT_NE(t.find(std::string("out 02e0 e7\nout 02e2 ") + b.code + "\n"),
              std::string::npos)
        << b.bits << "-bit:\n"
        << t;
    EXPECT_EQ(t.find(std::string("out 02e2 ") + b.other + "\n"),
              std::string::npos)
        << b.bits;
  }
}

// The waveform of the socket comes from the same virtual machine on the
// emulated DOS machine as in the host build: a signature read by the
// 32-bit build dumps the very same VCD.
TEST(DosMachine, SocketWaveformIsTheHostBuilds) {
  if (!have("avrprog", 32))
    return;
  std::string dir = session::temp_dir();
  session::result d =
      machine({dos::exe_path("avrprog", 32), "-s"}, "s\r\rq",
              {{"ALL03_CLOCK", "virtual"}, {"ALL03_VCD", dir + "/dos.vcd"}});
  EXPECT_EQ(d.status, 0) << d.err;
  session::result h =
      programs::avrprog({"-s"}, "s\r\rq", {{"ALL03_VCD", dir + "/host.vcd"}});
  EXPECT_EQ(h.status, 0) << h.err;
  std::string host = session::read_file(dir + "/host.vcd");
  EXPECT_NE(host.find("p19_XTAL1"), std::string::npos);
  EXPECT_EQ(session::read_file(dir + "/dos.vcd"), host);
}

}  // namespace

// A stop (Ctrl-Z) while the DOS program waits at its menu: the machine
// gives the terminal back while it is stopped, takes key mode again when
// it goes on, and the program runs on as before.
TEST(DosMachine, StopSignalsGiveTheTerminalBackWhileStopped) {
  for (int bits : {16, 32}) {
    if (!have("avrprog", bits))
      GTEST_SKIP() << "the DOS build is missing";
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
      SCOPED_TRACE(std::to_string(bits) + "-bit, signal " +
                   std::to_string(sig));
      terminal::setup s;
      s.program = DOSMACHINE_BIN;
      s.args = {dos::exe_path("avrprog", bits), "-s"};
      terminal::traced t(s);
      ASSERT_TRUE(t.wait_for("Enter command: "));
      ASSERT_TRUE(t.wait_asleep());
      kill(t.pid(), sig);
      t.keys("x");
      ASSERT_TRUE(t.wait_for("Press <ENTER>"));
      ASSERT_TRUE(t.wait_asleep());
      EXPECT_EQ(t.stops(), 1);
      EXPECT_TRUE(terminal::same_modes(t.modes_at_stop(), t.found_modes()));
      termios raw;
      ASSERT_EQ(tcgetattr(t.terminal(), &raw), 0);
      EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
      t.keys("\rq");
      t.finish();
      EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 0)
          << t.status();
      EXPECT_TRUE(terminal::same_modes(t.modes_at_exit(), t.found_modes()));
    }
  }
}

// ANSI.SYS homes the cursor on a clear, and keeps an escape sequence's
// state from one write to the next: a program that writes a byte per DOS
// call (service 40h) finds its text where it put it.
TEST(DosMachine, ConsoleClearHomesTheCursorWhateverTheWrites) {
  const std::string text =
      "one\r\ntwo\r\n\33[2JTitle\r\n\33[3;5Hfield\r\n\r\n\33[2Jagain";
  // push cs; pop ds; mov si,text; then for each byte: mov ah,40h; mov
  // bx,1; mov cx,1; mov dx,si; int 21h; inc si; cmp si,end; jne; exit.
  const uint16_t at = 29, end = (uint16_t)(at + text.size());
  std::string c = code("\x0E\x1F\xBE") + (char)at + (char)(at >> 8) +
                  code(
                      "\xB4\x40\xBB\x01\x00\xB9\x01\x00\x89\xF2\xCD\x21"
                      "\x46\x81\xFE") +
                  (char)end + (char)(end >> 8) + "\x75\xED" + kExit;
  ASSERT_EQ(c.size(), at);
  terminal::setup s;
  s.program = DOSMACHINE_BIN;
  // The terminal's sessions run on the virtual clock: a delay loop of the
  // map's, which this program never enters.
  std::string exe = exe_file(c + text), map = exe + ".map";
  session::write_file(map, "0x0000ff00 loop_unit()\n");
  s.args = {"--map", map, exe};
  terminal::traced t(s);
  t.finish();
  EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 0)
      << t.status() << t.err();
  terminal::screen shown;
  // Up to the second clear, then all of it.
  shown.feed(t.out().substr(0, t.out().rfind("\33[2J")));
  EXPECT_EQ(shown.picture(), "Title\n\n    field\n" + std::string(22, '\n') +
                                 "cursor at row 5, column 1\n");
  shown.feed(t.out().substr(t.out().rfind("\33[2J")));
  EXPECT_EQ(shown.picture(),
            "again\n" + std::string(24, '\n') + "cursor at row 1, column 6\n");
}
