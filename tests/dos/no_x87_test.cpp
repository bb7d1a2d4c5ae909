// The 16-bit programs run on a 386 without a coprocessor: not one x87
// instruction in their code. The code is disassembled as the CPU runs it,
// in 16-bit mode with the operand- and address-size prefixes of -m16 code;
// probes of a few instructions show that the scan sees x87 code in that
// mode and only there.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/dos/dos_runs.h"

namespace {

const char kObjdump[] = "/usr/bin/objdump";

session::result tool(const char *program,
                     const std::vector<std::string> &args) {
  session::options o;
  o.args = args;
  return session::run(program, o);
}

// Prefixes objdump prints before a mnemonic; "fs" is one of them, the
// only one that begins like an x87 mnemonic.
bool is_prefix(const std::string &word) {
  static const char *const kPrefixes[] = {
      "data16", "data32", "addr16", "addr32", "lock", "rep", "repz", "repnz",
      "repe",   "repne",  "cs",     "ds",     "es",   "fs",  "gs",   "ss"};
  for (const char *p : kPrefixes)
    if (word == p)
      return true;
  return false;
}

// The instruction lines of the code sections of an ELF file, disassembled
// in 16-bit mode, whose mnemonic is an x87 one (they all begin with "f",
// fwait among them) or that objdump cannot decode.
std::vector<std::string> x87_lines(const std::string &elf) {
  session::result r =
      tool(kObjdump, {"-d", "-M", "i8086", "--no-show-raw-insn", elf});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("<"), std::string::npos) << "no code in " << elf;
  std::vector<std::string> found;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t tab = line.find(":\t");
    if (tab == std::string::npos)
      continue;
    std::istringstream words(line.substr(tab + 2));
    std::string word;
    while (words >> word && is_prefix(word)) {
    }
    if (!word.empty() && (word[0] == 'f' || word == "(bad)"))
      found.push_back(line);
  }
  return found;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string s;
  for (const std::string &l : lines)
    s += l + "\n";
  return s;
}

// An object file of the given assembler source.
std::string assembled(const std::string &source) {
  std::string dir = session::temp_dir();
  session::write_file(dir + "/probe.s", source + "\n");
  session::result r =
      tool("/usr/bin/as", {"--32", "-o", dir + "/probe.o", dir + "/probe.s"});
  EXPECT_EQ(r.status, 0) << r.err;
  return dir + "/probe.o";
}

TEST(NoX87, TheScanSeesX87CodeAsA16BitCpuRunsIt) {
  struct {
    const char *what;
    const char *source;
    bool x87;
  } probes[] = {
      {"the coprocessor's reset", ".code16gcc\nfninit", true},
      {"a double loaded and stored", ".code16gcc\nfldl 4(%esp)\nfstpl 12(%esp)",
       true},
      {"a wait for the coprocessor", ".code16gcc\nfwait", true},
      {"the status word read into AX", ".code16gcc\nfnstsw %ax", true},
      {"integer code with 32-bit operands",
       ".code16gcc\nmovl %eax, %ebx\nimull $10, %ecx\nshldl $4, %eax, %edx",
       false},
      {"an FS segment override", ".code16gcc\nmovl %fs:(%ebx), %eax", false},
      // mov ax,0 and fld1 in 16-bit mode; a 32-bit decoder would take
      // the fld1 bytes for the rest of a mov eax immediate.
      {"fld1 after a 16-bit immediate",
       ".code16\n.byte 0xB8, 0x00, 0x00, 0xD9, 0xE8", true},
      // mov eax,0E8D90000h in 16-bit mode; a 32-bit decoder would see
      // mov ax,0 and fld1.
      {"x87 bytes inside a 32-bit immediate",
       ".code16\n.byte 0x66, 0xB8, 0x00, 0x00, 0xD9, 0xE8", false},
  };
  for (const auto &p : probes) {
    std::vector<std::string> found = x87_lines(assembled(p.source));
    EXPECT_EQ(!found.empty(), p.x87) << p.what << "\n" << joined(found);
  }
}

class ProgramCode : public ::testing::TestWithParam<const char *> {};

TEST_P(ProgramCode, HasNoX87Instruction) {
  std::string exe = dos::exe_path(GetParam());
  if (exe.empty()) {
    if (dos::required())
      FAIL() << "the 16-bit " << GetParam() << " is missing";
    GTEST_SKIP() << "the 16-bit build is missing";
  }
  std::string elf = std::string(DOS16_DIR) + "/" + GetParam() + ".elf";
  std::vector<std::string> found = x87_lines(elf);
  EXPECT_TRUE(found.empty())
      << found.size() << " x87 instructions in " << elf << ":\n"
      << joined(found);

  // The scanned code is the code of the .EXE: it follows the 32-byte
  // header.
  std::string text = session::temp_dir() + "/text.bin";
  session::result r =
      tool("/usr/bin/objcopy", {"-O", "binary", "-j", ".text", elf, text});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string code = session::read_file(text);
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(session::read_file(exe).substr(32, code.size()), code);
}

INSTANTIATE_TEST_SUITE_P(DosPrograms, ProgramCode,
                         ::testing::Values("avrprog", "mcsprog"));

}  // namespace
