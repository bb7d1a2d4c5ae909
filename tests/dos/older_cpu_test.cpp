// The DOS programs on a CPU older than a 386: on the emulated machine made
// an 8086 or a 286 (DOSMACHINE_CPU), each says so and ends with status 2,
// and the machine, which stops a program at the first instruction its CPU
// lacks, shows that nothing else ran; on the 386 they start as before. The
// start-up's code before the message, disassembled as an 8086 runs it,
// holds no instruction of a later CPU.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/dos/dos_runs.h"

namespace {

class OlderCpu : public ::testing::TestWithParam<dos::program_build> {
 protected:
  void SetUp() override {
    exe_ = dos::exe_path(GetParam().program, GetParam().bits);
    if (!exe_.empty())
      return;
    if (dos::required())
      FAIL() << "the DOS build is missing";
    GTEST_SKIP() << "the DOS build is missing";
  }
  std::string exe_;
};

session::result on_cpu(const std::string &exe, const char *cpu) {
  session::options o;
  o.args = {exe, "-h"};
  o.env = {{"DOSMACHINE_CPU", cpu}, {"ALL03_CARD", "none"}};
  return session::run(DOSMACHINE_BIN, o);
}

TEST_P(OlderCpu, IsToldTheProgramNeedsA386) {
  for (const char *cpu : {"8086", "286"}) {
    session::result r = on_cpu(exe_, cpu);
    EXPECT_EQ(r.out, "This program needs a 386 or later.\r\n") << cpu;
    EXPECT_EQ(r.status, 2) << cpu;
    EXPECT_EQ(r.err, "") << cpu;
  }
  session::result r = on_cpu(exe_, "386");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out.rfind("use: ", 0), 0u) << r.out;
}

session::result tool(const char *program,
                     const std::vector<std::string> &args) {
  session::options o;
  o.args = args;
  return session::run(program, o);
}

// The address of each named symbol of an ELF file (nm).
std::map<std::string, unsigned> symbols(const std::string &elf) {
  session::result r = tool("/usr/bin/nm", {elf});
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, unsigned> at;
  std::istringstream lines(r.out);
  std::string address, type, name;
  while (lines >> address >> type >> name)
    at[name] = (unsigned)std::stoul(address, nullptr, 16);
  return at;
}

// First bytes of instructions the 8086 lacks: the 386's prefixes (FS, GS,
// operand and address size), the two-byte opcodes, the 80186's additions.
bool later_cpu_opcode(unsigned byte) {
  return byte == 0x0F || (byte >= 0x60 && byte <= 0x6F) || byte == 0xC0 ||
         byte == 0xC1 || byte == 0xC8 || byte == 0xC9;
}

bool is_8086_prefix(unsigned byte) {
  for (unsigned p : {0x26u, 0x2Eu, 0x36u, 0x3Eu, 0xF0u, 0xF2u, 0xF3u})
    if (byte == p)
      return true;
  return false;
}

// The code from the entry up to the message, disassembled in 8086 mode:
// each instruction whose bytes or text belong to a later CPU than the
// 8086 (a prefix or an opcode it lacks, a 32-bit register).
TEST_P(OlderCpu, CheckIs8086Code) {
  const dos::program_build &p = GetParam();
  std::string dir = p.bits == 32 ? DOS32_DIR : DOS16_DIR;
  // The 16-bit program's own ELF; the 32-bit .EXE's, whose code section
  // is the real-mode stub.
  std::string elf =
      dir + "/" + p.program + (p.bits == 32 ? ".exe.elf" : ".elf");
  std::map<std::string, unsigned> at = symbols(elf);
  const char *entry = p.bits == 32 ? "stub_start" : "_start";
  ASSERT_TRUE(at.count(entry) && at.count("need_386_message") &&
              at.count("need_386_done"));
  std::string exe = session::read_file(exe_);
  ASSERT_GE(exe.size(), 32u);
  unsigned ip = (unsigned char)exe[20] | (unsigned char)exe[21] << 8;
  EXPECT_EQ(ip, at[entry]) << "the .EXE's entry is not the check";

  session::result r =
      tool("/usr/bin/objdump",
           {"-d", "-m", "i8086", "--start-address=" + std::to_string(ip),
            "--stop-address=" + std::to_string(at["need_386_message"]), elf});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line, later, code;
  int count = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, '\t');)
      fields.push_back(f);
    if (fields.size() < 3 || fields[0].find(':') == std::string::npos)
      continue;
    count++;
    code += fields[2] + "\n";
    std::istringstream bytes(fields[1]);
    unsigned byte = 0;
    while (bytes >> std::hex >> byte && is_8086_prefix(byte)) {
    }
    const std::string &text = fields[2];
    if (later_cpu_opcode(byte) || text.find("%e") != std::string::npos ||
        text.find("%fs") != std::string::npos ||
        text.find("%gs") != std::string::npos ||
        text.find("data32") != std::string::npos ||
        text.find("addr32") != std::string::npos)
      later += line + "\n";
  }
  EXPECT_EQ(later, "") << "in the check of " << elf;
  // The check itself: FLAGS pushed and popped, the message printed and the
  // program ended through DOS.
  EXPECT_GE(count, 20) << code;
  for (const char *insn : {"pushf", "popf", "int    $0x21"})
    EXPECT_NE(code.find(insn), std::string::npos) << insn << " in\n" << code;

  // The message follows the code, up to where the 386 code goes on. The
  // code section begins the load module, behind the 32-byte header.
  std::string text = "This program needs a 386 or later.\r\n$";
  EXPECT_EQ(at["need_386_done"] - at["need_386_message"], text.size());
  EXPECT_EQ(exe.substr(32 + at["need_386_message"], text.size()), text);
}

INSTANTIATE_TEST_SUITE_P(DosPrograms, OlderCpu, dos::each_program_build(),
                         dos::program_build_name);

}  // namespace
