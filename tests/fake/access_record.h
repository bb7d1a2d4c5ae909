// The hardware layer's access record, kept for the tests alone: the id
// last selected through wr_id (index_w and index_r, always equal), and by
// id (0x00 to 0xFE) the byte last written through wr_data and the byte
// last read through rd_data; all 0 after fake::reset(). The programs keep
// no record: a test binary on the fake platform has its calls of the
// three accesses wrapped at link time (tests/CMakeLists.txt), and the
// wrappers keep it. The register dump, which drives the ports itself,
// never shows in it.
#ifndef TESTS_FAKE_ACCESS_RECORD_H
#define TESTS_FAKE_ACCESS_RECORD_H

int get_index_w(void);
int get_index_r(void);
int get_data_w(int id);
int get_data_r(int id);

namespace fake {
void clear_access_record();
}

#endif
