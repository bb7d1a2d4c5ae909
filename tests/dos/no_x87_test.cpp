// The DOS programs run on a 386 without a coprocessor: not one x87
// instruction in their code. The code is disassembled as the CPU runs it:
// the 16-bit programs and the 32-bit programs' real-mode start-up in 16-bit
// mode with the operand- and address-size prefixes of -m16 code, the 32-bit
// program images in 32-bit mode. Probes of a few instructions show that the
// scan sees x87 code in each mode.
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
// in 16-bit or 32-bit mode, whose mnemonic is an x87 one (they all begin
// with "f", fwait among them) or that objdump cannot decode.
std::vector<std::string> x87_lines(const std::string &elf, int bits = 16) {
  session::result r = tool(kObjdump, {"-d", "-M", bits == 16 ? "i8086" : "i386",
                                      "--no-show-raw-insn", elf});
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
  EXPECT_FALSE(x87_lines(assembled(".code32\nfninit"), 32).empty());
  EXPECT_TRUE(
      x87_lines(assembled(".code32\nmovl %fs:(%ebx), %eax"), 32).empty());
}

class ProgramCode : public ::testing::TestWithParam<dos::program_build> {};

// The bytes of one section of an ELF file.
std::string section_of(const std::string &elf, const char *section) {
  std::string text = session::temp_dir() + "/text.bin";
  session::result r =
      tool("/usr/bin/objcopy", {"-O", "binary", "-j", section, elf, text});
  EXPECT_EQ(r.status, 0) << r.err;
  return session::read_file(text);
}

TEST_P(ProgramCode, HasNoX87Instruction) {
  const dos::program_build &p = GetParam();
  std::string exe = dos::exe_path(p.program, p.bits);
  if (exe.empty()) {
    if (dos::required())
      FAIL() << "the " << p.bits << "-bit " << p.program << " is missing";
    GTEST_SKIP() << "the " << p.bits << "-bit build is missing";
  }
  std::string dir = p.bits == 32 ? DOS32_DIR : DOS16_DIR;
  std::string elf = dir + "/" + p.program + ".elf";
  std::vector<std::string> found = x87_lines(elf, p.bits);
  // The 32-bit .EXE's start-up: its one code section is the real-mode
  // stub, the image behind it is data there.
  std::string exe_elf = dir + "/" + p.program + ".exe.elf";
  if (p.bits == 32) {
    std::vector<std::string> stub = x87_lines(exe_elf, 16);
    found.insert(found.end(), stub.begin(), stub.end());
  }
  EXPECT_TRUE(found.empty())
      << found.size() << " x87 instructions in " << elf << ":\n"
      << joined(found);

  // The scanned code is the code of the .EXE: it follows the 32-byte
  // header; in the 32-bit .EXE the image follows the start-up.
  std::string code = section_of(elf, ".text");
  ASSERT_FALSE(code.empty());
  std::string image = session::read_file(exe);
  if (p.bits == 16) {
    EXPECT_EQ(image.substr(32, code.size()), code);
  } else {
    std::string stub = section_of(exe_elf, ".stub");
    ASSERT_FALSE(stub.empty());
    EXPECT_EQ(image.substr(32, stub.size()), stub);
    EXPECT_NE(image.find(code, 32 + stub.size()), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(DosPrograms, ProgramCode, dos::each_program_build(),
                         dos::program_build_name);

}  // namespace
