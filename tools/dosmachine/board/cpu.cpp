// The machine's CPU: its registers as the services see them, and its start
// and run. The CPU is a 386 without a coprocessor: with MP, EM and TS set
// in CR0, every x87 instruction, WAIT too, raises exception 7, which stops
// the program.
#include "tools/dosmachine/board/board.h"

namespace dosm {

namespace {

const uint16_t CR0_SETUP = 0xF000;  // in the ROM segment

// Word of the call record that stands for each register.
struct record_word {
  int reg, word;
};
const record_word kRecordWords[] = {
    {UC_X86_REG_DI, 0},  {UC_X86_REG_SI, 2},     {UC_X86_REG_BP, 4},
    {UC_X86_REG_BX, 8},  {UC_X86_REG_DX, 10},    {UC_X86_REG_CX, 12},
    {UC_X86_REG_AX, 14}, {UC_X86_REG_FLAGS, 16}, {UC_X86_REG_EFLAGS, 16},
    {UC_X86_REG_ES, 17}, {UC_X86_REG_DS, 18},    {UC_X86_REG_FS, 19},
    {UC_X86_REG_GS, 20}, {UC_X86_REG_IP, 21},    {UC_X86_REG_CS, 22},
    {UC_X86_REG_SP, 23}, {UC_X86_REG_SS, 24},
};

uint16_t *reflected_reg(machine &m, int reg) {
  static uint16_t unused;
  for (const record_word &w : kRecordWords)
    if (w.reg == reg)
      return &m.reflected[w.word];
  return &unused;
}

// unicorn applies CR0's coprocessor bits only when an instruction loads
// it, so a few run before the program.
void remove_coprocessor(machine &m) {
  static const uint8_t kSetCr0[] = {
      0x0F, 0x20, 0xC0,        // mov eax, cr0
      0x66, 0x83, 0xC8, 0x0E,  // or eax, MP | EM | TS
      0x0F, 0x22, 0xC0,        // mov cr0, eax
  };
  uint32_t at = linear(ROM_SEG, CR0_SETUP);
  uc_mem_write(m.uc, at, kSetCr0, sizeof kSetCr0);
  set_reg16(m, UC_X86_REG_CS, ROM_SEG);
  uc_emu_start(m.uc, at, at + sizeof kSetCr0, 0, 0);
}

}  // namespace

uint16_t reg16(machine &m, int reg) {
  if (m.reflected)
    return *reflected_reg(m, reg);
  uint64_t v = 0;
  uc_reg_read(m.uc, reg, &v);
  return (uint16_t)v;
}

void set_reg16(machine &m, int reg, uint16_t value) {
  if (m.reflected) {
    *reflected_reg(m, reg) = value;
    return;
  }
  uint64_t v = value;
  uc_reg_write(m.uc, reg, &v);
}

void set_carry(machine &m, bool on) {
  if (m.reflected) {
    uint16_t *f = reflected_reg(m, UC_X86_REG_FLAGS);
    *f = (uint16_t)(on ? *f | 1 : *f & ~1);
    return;
  }
  uint64_t flags = 0;
  uc_reg_read(m.uc, UC_X86_REG_EFLAGS, &flags);
  flags = on ? (flags | 1) : (flags & ~(uint64_t)1);
  uc_reg_write(m.uc, UC_X86_REG_EFLAGS, &flags);
}

uint32_t reg32(machine &m, int reg) {
  uint64_t v = 0;
  uc_reg_read(m.uc, reg, &v);
  return (uint32_t)v;
}

void cpu_reset(machine &m) {
  remove_coprocessor(m);
  set_reg16(m, UC_X86_REG_DS, m.at.psp_seg);
  set_reg16(m, UC_X86_REG_ES, m.at.psp_seg);
  set_reg16(m, UC_X86_REG_SS, m.at.ss);
  set_reg16(m, UC_X86_REG_SP, m.at.sp);
  set_reg16(m, UC_X86_REG_CS, m.at.cs);
  uint64_t flags = 0x0202;
  uc_reg_write(m.uc, UC_X86_REG_EFLAGS, &flags);
}

void cpu_run(machine &m) {
  cpu_model_install(m);
  uc_err e = uc_emu_start(m.uc, linear(m.at.cs, m.at.ip), MEMORY_SIZE, 0, 0);
  if (e != UC_ERR_OK && m.running) {
    fail(m, "the CPU stopped at %04X:%04X: %s", reg16(m, UC_X86_REG_CS),
         reg16(m, UC_X86_REG_IP), uc_strerror(e));
  }
}

}  // namespace dosm
