// The way into the DPMI host: INT 2Fh AX=1687h names the mode-switch
// entry, a far call to it with AX bit 0 set switches the caller to
// protected mode as a 32-bit client, and INT 21h AH=4Ch from protected
// mode ends it. The switch runs real instructions of the machine's ROM,
// since only a segment load by the CPU gives a protected-mode selector:
// LGDT, CR0.PE, a far jump into the host's 16-bit code, LLDT, and an IRETD
// to the client at ring 3 with IOPL 3.
#include "platform/dos/dos_services.h"
#include "platform/dos32/dpmi.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dos/services.h"
#include "tools/dosmachine/dpmi/dpmi_host.h"
#include "tools/dosmachine/product/product.h"

namespace dosm {

namespace {

const uint16_t ENTRY = 0xD000;    // the mode-switch entry
const uint16_t GDTR = 0xD0F8;     // LGDT's operand
const uint8_t ENTRY_TRAP = 0xF8;  // the INT by which the entry calls us
const uint16_t PRIVATE_PARAGRAPHS = 0x10;
const uint16_t DPMI_VERSION = 0x005A;  // 0.90
const uint8_t CPU_386 = 3;

// The host's own segments, in the GDT.
const uint16_t KCODE = 0x08, KDATA = 0x10, LDT_SELECTOR = 0x18;
const uint32_t GDT = HOST_BASE;
const uint32_t FRAME = 0x8000;  // in KDATA: the client's registers

const uint32_t EFLAGS_CLIENT = 0x3202;  // IOPL 3, IF
const uint8_t CODE16_RIGHTS = 0xFA;     // present, level 3, code, readable
const uint8_t DATA_RIGHTS = 0xF2;       // present, level 3, data, writable
const uint8_t EXTRA_32BIT = 0x40;

// At F000:D000, 16-bit code.
const uint8_t kEntryCode[] = {
    0xCD,      ENTRY_TRAP,  // int F8h: the host prepares
    0x2E,      0x0F,         0x01,         0x16,       GDTR & 0xFF,
    GDTR >> 8,                                                // lgdt cs:[GDTR]
    0x0F,      0x20,         0xC0,                            // mov eax, cr0
    0x0C,      0x01,                                          // or al, 1
    0x0F,      0x22,         0xC0,                            // mov cr0, eax
    0xEA,      0x15,         0xD0,         KCODE,      0x00,  // jmp KCODE:D015
    0xB8,      LDT_SELECTOR, 0x00,  // D015: mov ax, LDT
    0x0F,      0x00,         0xD0,  // lldt ax
    0xB8,      KDATA,        0x00,  // mov ax, KDATA
    0x8E,      0xD0,                // mov ss, ax
    0x66,      0xBC,         FRAME & 0xFF, FRAME >> 8, 0,
    0,                // mov esp, FRAME
    0x66,      0x58,  // pop eax
    0x0F,      0xA9,  // pop gs
    0x0F,      0xA1,  // pop fs
    0x07,             // pop es
    0x1F,             // pop ds
    0x66,      0xCF,  // iretd
};

struct host_state {
  bool client;  // in protected mode
  uint16_t psp, env_seg;
};
host_state g_host;

void put_descriptor(machine &m, uint32_t at, uint32_t base, uint32_t limit,
                    uint8_t rights, uint8_t extra) {
  uint8_t e[8] = {(uint8_t)limit,
                  (uint8_t)(limit >> 8),
                  (uint8_t)base,
                  (uint8_t)(base >> 8),
                  (uint8_t)(base >> 16),
                  rights,
                  (uint8_t)(extra | ((limit >> 16) & 0x0F)),
                  (uint8_t)(base >> 24)};
  uc_mem_write(m.uc, at, e, sizeof e);
}

bool protected_mode(machine &m) { return reg32(m, UC_X86_REG_CR0) & 1; }

void get_entry(machine &m) {
  uint16_t ax = reg16(m, UC_X86_REG_AX);
  if (ax != DPMI_GET_ENTRY)
    return fail(m, "INT 2Fh function %04Xh is not provided", ax);
  set_reg16(m, UC_X86_REG_AX, 0);
  set_reg16(m, UC_X86_REG_BX, DPMI_HOST_32BIT);
  set_reg16(m, UC_X86_REG_CX, CPU_386);
  set_reg16(m, UC_X86_REG_DX, DPMI_VERSION);
  set_reg16(m, UC_X86_REG_SI, PRIVATE_PARAGRAPHS);
  set_reg16(m, UC_X86_REG_ES, ROM_SEG);
  set_reg16(m, UC_X86_REG_DI, ENTRY);
}

uint16_t peek16(machine &m, uint32_t at) {
  uint16_t v;
  uc_mem_read(m.uc, at, &v, 2);
  return v;
}

void poke16(machine &m, uint32_t at, uint16_t v) {
  uc_mem_write(m.uc, at, &v, 2);
}

// The client's selectors after the switch: CS, DS and SS over its
// real-mode segments (64 KB), ES over its PSP (256 bytes), and the
// environment's selector in place of its segment in the PSP.
void enter(machine &m) {
  if (g_host.client)
    return fail(m, "the DPMI mode-switch entry was called in protected mode");
  if (!(reg16(m, UC_X86_REG_AX) & DPMI_CLIENT_32BIT))
    return fail(m, "16-bit DPMI clients are not provided by this host");
  uint16_t es = reg16(m, UC_X86_REG_ES), size;
  if (!dos_block_size(m, es, &size) || size < PRIVATE_PARAGRAPHS)
    return fail(m,
                "the DPMI mode switch was called without the host's %u "
                "paragraphs of DOS memory at ES (%04Xh)",
                PRIVATE_PARAGRAPHS, es);
  uint16_t ss = reg16(m, UC_X86_REG_SS), sp = reg16(m, UC_X86_REG_SP);
  uint16_t ip = peek16(m, linear(ss, sp));
  uint16_t cs = peek16(m, linear(ss, (uint16_t)(sp + 2)));
  uint16_t ds = reg16(m, UC_X86_REG_DS);

  put_descriptor(m, GDT + KCODE, (uint32_t)ROM_SEG << 4, 0xFFFF, 0x9A, 0);
  put_descriptor(m, GDT + KDATA, HOST_BASE, HOST_SIZE - 1, 0x92, EXTRA_32BIT);
  put_descriptor(m, GDT + LDT_SELECTOR, ldt_base(), ldt_limit(), 0x82, 0);
  uint8_t gdtr[6] = {0x1F,
                     0,
                     (uint8_t)GDT,
                     (uint8_t)(GDT >> 8),
                     (uint8_t)(GDT >> 16),
                     (uint8_t)(GDT >> 24)};
  uc_mem_write(m.uc, linear(ROM_SEG, GDTR), gdtr, sizeof gdtr);
  ldt_reset(m);
  uint16_t cs_sel =
      ldt_new(m, (uint32_t)cs << 4, 0xFFFF, CODE16_RIGHTS, 0, true);
  uint16_t ds_sel = ldt_new(m, (uint32_t)ds << 4, 0xFFFF, DATA_RIGHTS, 0, true);
  uint16_t ss_sel =
      ss == ds ? ds_sel
               : ldt_new(m, (uint32_t)ss << 4, 0xFFFF, DATA_RIGHTS, 0, true);
  g_host.psp = m.at.psp_seg;
  uint16_t psp_sel =
      ldt_new(m, (uint32_t)g_host.psp << 4, 0xFF, DATA_RIGHTS, 0, true);
  g_host.env_seg = peek16(m, linear(g_host.psp, PSP_ENVIRONMENT));
  uint16_t env_size = 0x1000;
  dos_block_size(m, g_host.env_seg, &env_size);
  uint16_t env_sel = ldt_new(m, (uint32_t)g_host.env_seg << 4,
                             env_size * 16u - 1, DATA_RIGHTS, 0, true);
  poke16(m, linear(g_host.psp, PSP_ENVIRONMENT), env_sel);

  struct __attribute__((packed)) {
    uint32_t eax;
    uint16_t gs, fs, es, ds;
    uint32_t eip, cs, eflags, esp, ss;
  } frame = {reg32(m, UC_X86_REG_EAX),
             0,
             0,
             psp_sel,
             ds_sel,
             ip,
             cs_sel,
             EFLAGS_CLIENT,
             (uint32_t)(uint16_t)(sp + 4),
             ss_sel};
  uc_mem_write(m.uc, HOST_BASE + FRAME, &frame, sizeof frame);
  // The delay loop is watched anew once the program's 32-bit code runs.
  unwatch_loop_unit(m);
  g_host.client = true;
}

// The program's delay loop lies at the map's offset from the base of its
// 32-bit code segment, which is in CS once the client calls us from there.
void tell_code_base(machine &m) {
  const descriptor *d = ldt_find(reg16(m, UC_X86_REG_CS));
  if (d && (d->extra & EXTRA_32BIT))
    watch_loop_unit_from(m, d->base);
}

// The end of the client: what it was given must be back.
void terminate(machine &m) {
  poke16(m, linear(g_host.psp, PSP_ENVIRONMENT), g_host.env_seg);
  int descriptors = ldt_client_count(), blocks = memory_block_count();
  int dos_blocks = dos_block_count();
  if (descriptors || blocks || dos_blocks)
    return fail(m,
                "the DPMI client ended without giving back %d descriptors, "
                "%d memory blocks and %d DOS memory blocks",
                descriptors, blocks, dos_blocks);
  m.status = reg16(m, UC_X86_REG_AX) & 0xFF;
  m.running = false;
  uc_emu_stop(m.uc);
}

}  // namespace

void dpmi_install(machine &m) {
  memory_map(m, HOST_BASE, HOST_SIZE);
  uc_mem_write(m.uc, linear(ROM_SEG, ENTRY), kEntryCode, sizeof kEntryCode);
}

bool dpmi_interrupt(machine &m, uint32_t intno) {
  if (!protected_mode(m)) {
    if (intno == DPMI_MULTIPLEX_INT) {
      get_entry(m);
      return true;
    }
    if (intno == ENTRY_TRAP && reg16(m, UC_X86_REG_CS) == ROM_SEG &&
        reg16(m, UC_X86_REG_IP) == ENTRY + 2) {
      enter(m);
      return true;
    }
    return false;
  }
  tell_code_base(m);
  if (intno == DPMI_INT)
    int31(m);
  else if (intno == DOS_INT && reg16(m, UC_X86_REG_AX) >> 8 == DOS_EXIT)
    terminate(m);
  else
    fail(m, "interrupt or CPU exception %02Xh in protected mode at %04X:%08X",
         intno, reg16(m, UC_X86_REG_CS), reg32(m, UC_X86_REG_EIP));
  return true;
}

}  // namespace dosm
