#include "tests/fake/access_record.h"

#include <stdint.h>
#include <string.h>

// The linker's names of the accesses (all03/port_access.cpp): with
// --wrap=S a call of S reaches __wrap_S, and __real_S is S itself. The
// symbols are the C++ names of wr_id(int), wr_data(int) and rd_data().
extern "C" {
void __real__Z5wr_idi(int id);
void __real__Z7wr_datai(int value);
int __real__Z7rd_datav(void);
}

namespace {

// Id 0xFF is never selected: 255 entries, as the record always had.
uint8_t g_index_w, g_index_r;
uint8_t g_data_w[255], g_data_r[255];

}  // namespace

extern "C" void __wrap__Z5wr_idi(int id) {
  __real__Z5wr_idi(id);
  g_index_w = g_index_r = (uint8_t)id;
}

extern "C" void __wrap__Z7wr_datai(int value) {
  __real__Z7wr_datai(value);
  if (g_index_w < sizeof g_data_w)
    g_data_w[g_index_w] = (uint8_t)value;
}

extern "C" int __wrap__Z7rd_datav(void) {
  int v = __real__Z7rd_datav();
  if (g_index_r < sizeof g_data_r)
    g_data_r[g_index_r] = (uint8_t)v;
  return v;
}

int get_index_w(void) { return g_index_w; }
int get_index_r(void) { return g_index_r; }
int get_data_w(int id) { return g_data_w[id]; }
int get_data_r(int id) { return g_data_r[id]; }

namespace fake {

void clear_access_record() {
  g_index_w = g_index_r = 0;
  memset(g_data_w, 0, sizeof g_data_w);
  memset(g_data_r, 0, sizeof g_data_r);
}

}  // namespace fake
