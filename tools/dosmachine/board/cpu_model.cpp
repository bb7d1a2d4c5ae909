// The CPU the machine shows a program: a 386 unless DOSMACHINE_CPU names
// an older one, 8086 or 286, for trying how a program treats a PC it
// cannot run on. unicorn always runs a 386's instructions; an older model
// is made of two things on top: FLAGS bits 12-15 as PUSHF shows them on
// that CPU (an 8086 always has all four set; a 286 in real mode has them
// all clear, where a 386 lets real-mode code set IOPL and NT), and a stop
// at the first instruction the older CPU lacks, so that a program is seen
// to run nothing but the older CPU's code. Both come from a hook on every
// instruction, put in only for the older models.
#include <stdlib.h>
#include <string.h>

#include "tools/dosmachine/board/board.h"

namespace dosm {

namespace {

const uint16_t FLAGS_TOP_BITS = 0xF000;  // FLAGS bits 12-15

struct model_row {
  const char *name;
  cpu_model model;
  uint16_t pushed_top_bits;  // what PUSHF shows of bits 12-15
};

const model_row kModels[] = {
    {"8086", CPU_8086, FLAGS_TOP_BITS},
    {"286", CPU_286, 0},
    {"386", CPU_386, 0},
};

// First bytes of instructions the 8086 lacks, and the CPU that has them
// (the 80186's additions are taken as the 286's).
struct opcode_row {
  uint8_t first, last;
  cpu_model since;
};

const opcode_row kNewerOpcodes[] = {
    {0x0F, 0x0F, CPU_286},  // two-byte opcodes (the 8086's POP CS)
    {0x60, 0x63, CPU_286},  // PUSHA, POPA, BOUND, ARPL
    {0x64, 0x67, CPU_386},  // FS:, GS:, operand size, address size
    {0x68, 0x6F, CPU_286},  // PUSH imm, IMUL imm, INS, OUTS
    {0xC0, 0xC1, CPU_286},  // shifts and rotations by an immediate count
    {0xC8, 0xC9, CPU_286},  // ENTER, LEAVE
};

// The 286's two-byte opcodes, 0Fh and then one of these: its system
// instructions (LLDT, LGDT, LAR, LSL, LOADALL, CLTS); the 386 has more.
const uint8_t k286TwoByte[] = {0x00, 0x01, 0x02, 0x03, 0x05, 0x06};

// Segment overrides, LOCK and the repeats, which the 8086 has.
const uint8_t k8086Prefixes[] = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3};

const uint8_t OP_PUSHF = 0x9C;

struct older_cpu {
  const model_row *row = nullptr;
  bool flags_pushed = false;  // the last instruction was PUSHF
};

older_cpu g_cpu;  // one machine a process

bool is_prefix(uint8_t b) {
  return memchr(k8086Prefixes, b, sizeof k8086Prefixes) != nullptr;
}

bool model_has(cpu_model model, const uint8_t *code, uint32_t size) {
  for (const opcode_row &r : kNewerOpcodes) {
    if (code[0] < r.first || code[0] > r.last)
      continue;
    if (code[0] == 0x0F && model == CPU_286)
      return size > 1 && memchr(k286TwoByte, code[1], sizeof k286TwoByte);
    return model >= r.since;
  }
  return true;
}

// The word PUSHF left on the stack (real mode: SS:SP) gets the model's
// bits 12-15.
void fix_pushed_flags(machine &m) {
  uint32_t at = linear(reg16(m, UC_X86_REG_SS), reg16(m, UC_X86_REG_SP));
  uint16_t flags;
  uc_mem_read(m.uc, at, &flags, sizeof flags);
  flags = (uint16_t)((flags & ~FLAGS_TOP_BITS) | g_cpu.row->pushed_top_bits);
  uc_mem_write(m.uc, at, &flags, sizeof flags);
}

void on_instruction(uc_engine *uc, uint64_t address, uint32_t size,
                    void *data) {
  machine &m = *(machine *)data;
  if (g_cpu.flags_pushed) {
    g_cpu.flags_pushed = false;
    fix_pushed_flags(m);
  }
  uint8_t code[16];
  if (size == 0)
    return;
  if (size > sizeof code)
    size = sizeof code;
  uc_mem_read(uc, address, code, size);
  uint32_t i = 0;
  while (i < size && is_prefix(code[i]))
    i++;
  if (i == size)
    return;
  if (!model_has(g_cpu.row->model, code + i, size - i)) {
    // In a hook the CPU's IP may lag behind; the address does not.
    uint16_t cs = reg16(m, UC_X86_REG_CS);
    fail(m, "an instruction the %s lacks (%02X) at %04X:%04X", g_cpu.row->name,
         code[i], cs, (uint16_t)(address - linear(cs, 0)));
    return;
  }
  g_cpu.flags_pushed = code[i] == OP_PUSHF;
}

}  // namespace

bool cpu_model_from_env(cpu_model *model, std::string *error) {
  const char *v = getenv("DOSMACHINE_CPU");
  if (!v) {
    *model = CPU_386;
    return true;
  }
  for (const model_row &r : kModels) {
    if (strcmp(v, r.name) == 0) {
      *model = r.model;
      return true;
    }
  }
  *error = std::string("DOSMACHINE_CPU=") + v +
           ": not understood (use 8086, 286 or 386)";
  return false;
}

void cpu_model_install(machine &m) {
  if (m.cpu == CPU_386)
    return;
  for (const model_row &r : kModels)
    if (r.model == m.cpu)
      g_cpu.row = &r;
  uc_hook h;
  uc_hook_add(m.uc, &h, UC_HOOK_CODE, (void *)on_instruction, &m, 1, 0);
}

}  // namespace dosm
