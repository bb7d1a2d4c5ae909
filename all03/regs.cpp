// Register access of the ALL03 card, the shadow bytes of its write-only
// registers and the base address. One card per process: all state is
// module-level.
#include <stdio.h>
#include <string.h>

#include "all03/all03.h"

static constexpr uint16_t tab_base[BASE_COUNT] = {
    0x200, 0x210, 0x220, 0x230, 0x240, 0x250, 0x260, 0x270,
    0x280, 0x290, 0x2A0, 0x2B0, 0x2C0, 0x2D0, 0x2E0, 0x2F0};

// The editor's list holds no base that the -b option would refuse.
constexpr bool list_in_reach(void) {
  for (uint16_t b : tab_base)
    if (base_refusal(b))
      return false;
  return true;
}
static_assert(list_in_reach(), "a base of the list reaches no card");

static uint16_t base = DEFAULT_BASE;

// The shadow bytes of the registers 0xE0 to 0xF7, by register id: ttl at
// 0xE0-0xE4, vop, vhh and vcc at 0xE5-0xE7, vop_en at 0xE8-0xEC, vcc_en at
// 0xED-0xEE, other_en at 0xEF, vhh_en at 0xF0-0xF4, vhh_en_c at 0xF5-0xF6
// and id_f7 at 0xF7.
static uint8_t shadow[ID_F7 - ID_TTL + 1];

void reset_card_state(void) {
  base = DEFAULT_BASE;
  memset(shadow, 0, sizeof shadow);
  derive_ports();
}

void wr(int id, int value) {
  wr_id(id);
  wr_data(value);
}

int rd(int id) {
  wr_id(id);
  return rd_data();
}

static int rd_shadow(int id) { return shadow[id - ID_TTL]; }
static void wr_shadow(int id, int value) {
  shadow[id - ID_TTL] = (uint8_t)value;
}

void wr_reg(int id, int value) {
  wr_shadow(id, value);
  wr(id, value);
}

void wr_reg_bits(int id, int mask, int on) {
  uint8_t *s = &shadow[id - ID_TTL];
  *s = (uint8_t)(on ? (*s | mask) : (*s & ~mask));
  wr(id, *s);
}

int rd_ttl_buf(int i) { return rd_shadow(ID_TTL + i); }
void wr_ttl_buf(int i, int value) { wr_shadow(ID_TTL + i, value); }
int rd_vop_en_buf(int i) { return rd_shadow(ID_VOP_EN + i); }
void wr_vop_en_buf(int i, int value) { wr_shadow(ID_VOP_EN + i, value); }
int rd_vhh_en_buf(int i) { return rd_shadow(ID_VHH_EN + i); }
void wr_vhh_en_buf(int i, int value) { wr_shadow(ID_VHH_EN + i, value); }
int rd_vcc_en_buf(int i) { return rd_shadow(ID_VCC_EN + i); }
void wr_vcc_en_buf(int i, int value) { wr_shadow(ID_VCC_EN + i, value); }
int rd_vhh_en_c_buf(int i) { return rd_shadow(ID_VHH_EN_C + i); }
void wr_vhh_en_c_buf(int i, int value) { wr_shadow(ID_VHH_EN_C + i, value); }
int rd_vhh_buf(void) { return rd_shadow(ID_VHH); }
void wr_vhh_buf(int value) { wr_shadow(ID_VHH, value); }
int rd_vcc_buf(void) { return rd_shadow(ID_VCC); }
void wr_vcc_buf(int value) { wr_shadow(ID_VCC, value); }
int rd_vop_buf(void) { return rd_shadow(ID_VOP); }
void wr_vop_buf(int value) { wr_shadow(ID_VOP, value); }
int rd_other_en_buf(void) { return rd_shadow(ID_OTHER_EN); }
void wr_other_en_buf(int value) { wr_shadow(ID_OTHER_EN, value); }
int rd_id_f7_buf(void) { return rd_shadow(ID_F7); }
void wr_id_f7_buf(int value) { wr_shadow(ID_F7, value); }

int get_base_address(void) { return base; }
void set_base_address(int address) { base = (uint16_t)address; }
int parse_base_option(const char *arg, uint16_t *address) {
  if (strncmp(arg, "-b", 2) != 0 && strncmp(arg, "-B", 2) != 0)
    return BASE_NOT_OPTION;
  unsigned int v;
  if (sscanf(arg + 2, "%x", &v) != 1)
    return BASE_NO_NUMBER;
  *address = (uint16_t)(v & 0xFFFF);
  return base_refusal(*address) ? BASE_REFUSED : BASE_GIVEN;
}

int set_base_option(const char *arg) {
  uint16_t address;
  int found = parse_base_option(arg, &address);
  if (found == BASE_GIVEN)
    set_base_address(address);
  return found != BASE_NOT_OPTION;
}

int check_base_option(const char *arg, unsigned *address) {
  uint16_t a = 0;
  int found = parse_base_option(arg, &a);
  *address = a;
  return found == BASE_NOT_OPTION ? 0 : found == BASE_REFUSED ? 2 : 1;
}

uint16_t get_tab_base(int n) { return tab_base[n & 15]; }
