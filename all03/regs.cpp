// Register access of the ALL03 card and the shadow bytes of its write-only
// registers. One card per process: all state is module-level.
#include <stdio.h>
#include <string.h>

#include "all03/all03.h"
#include "platform/platform.h"

static const uint16_t tab_base[BASE_COUNT] = {
    0x200, 0x210, 0x220, 0x230, 0x240, 0x250, 0x260, 0x270,
    0x280, 0x290, 0x2A0, 0x2B0, 0x2C0, 0x2D0, 0x2E0, 0x2F0};

static uint16_t base = DEFAULT_BASE;
static uint16_t id_port = DEFAULT_BASE;
static uint16_t data_port = DEFAULT_BASE + 2;

// Access record: ids 0x00-0xFE; id 0xFF is never selected.
static uint8_t index_w, index_r;
static uint8_t data_w[255], data_r[255];

static uint8_t ttl[5], vop_en[5], vhh_en[5], vcc_en[2], vhh_en_c[2];
static uint8_t vop, vhh, vcc, other_en, id_f7;

void wr_id(int id) {
  port_out(id_port, (uint8_t)id);
  index_w = index_r = (uint8_t)id;
}

void wr_data(int value) {
  port_out(data_port, (uint8_t)value);
  if (index_w < sizeof data_w)
    data_w[index_w] = (uint8_t)value;
}

int rd_data(void) {
  uint8_t v = port_in(data_port);
  if (index_r < sizeof data_r)
    data_r[index_r] = v;
  return v;
}

void wr(int id, int value) {
  wr_id(id);
  wr_data(value);
}

int rd(int id) {
  wr_id(id);
  return rd_data();
}

int get_index_w(void) { return index_w; }
int get_index_r(void) { return index_r; }
int get_data_w(int id) { return data_w[id]; }
int get_data_r(int id) { return data_r[id]; }

int rd_ttl_buf(int i) { return ttl[i]; }
void wr_ttl_buf(int i, int value) { ttl[i] = (uint8_t)value; }
int rd_vop_en_buf(int i) { return vop_en[i]; }
void wr_vop_en_buf(int i, int value) { vop_en[i] = (uint8_t)value; }
int rd_vhh_en_buf(int i) { return vhh_en[i]; }
void wr_vhh_en_buf(int i, int value) { vhh_en[i] = (uint8_t)value; }
int rd_vcc_en_buf(int i) { return vcc_en[i]; }
void wr_vcc_en_buf(int i, int value) { vcc_en[i] = (uint8_t)value; }
int rd_vhh_en_c_buf(int i) { return vhh_en_c[i]; }
void wr_vhh_en_c_buf(int i, int value) { vhh_en_c[i] = (uint8_t)value; }
int rd_vhh_buf(void) { return vhh; }
void wr_vhh_buf(int value) { vhh = (uint8_t)value; }
int rd_vcc_buf(void) { return vcc; }
void wr_vcc_buf(int value) { vcc = (uint8_t)value; }
int rd_vop_buf(void) { return vop; }
void wr_vop_buf(int value) { vop = (uint8_t)value; }
int rd_other_en_buf(void) { return other_en; }
void wr_other_en_buf(int value) { other_en = (uint8_t)value; }
int rd_id_f7_buf(void) { return id_f7; }
void wr_id_f7_buf(int value) { id_f7 = (uint8_t)value; }

int get_base_address(void) { return base; }
void set_base_address(int address) { base = (uint16_t)address; }
int parse_base_option(const char *arg, uint16_t *address) {
  if (strncmp(arg, "-b", 2) != 0 && strncmp(arg, "-B", 2) != 0)
    return 0;
  unsigned int v;
  if (sscanf(arg + 2, "%x", &v) != 1)
    return 1;
  *address = (uint16_t)(v & 0xFFFF);
  return 2;
}

int set_base_option(const char *arg) {
  uint16_t address;
  int found = parse_base_option(arg, &address);
  if (found == 2)
    set_base_address(address);
  return found != 0;
}

uint16_t get_tab_base(int n) { return tab_base[n & 15]; }
uint16_t get_id_port(void) { return id_port; }
uint16_t get_data_port(void) { return data_port; }

// Only init_h takes up a new base address.
void derive_ports(void) {
  id_port = base;
  data_port = (uint16_t)(base + 2);
}
