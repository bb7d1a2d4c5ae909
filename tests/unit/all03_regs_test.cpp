// Port access, the access record, the shadow bytes and the base address.
#include <gtest/gtest.h>
#include <stdio.h>

#include "all03/all03.h"
#include "tests/fake/access_record.h"
#include "tests/fake/fake_platform.h"

namespace {

using fake::access;

class Regs : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset_to_idle(); }
};

TEST_F(Regs, WriteAndReadRecordTheirTraffic) {
  wr(0xE3, 0x5A);
  EXPECT_EQ(get_index_w(), 0xE3);
  EXPECT_EQ(get_index_r(), 0xE3);
  EXPECT_EQ(get_data_w(0xE3), 0x5A);
  fake::set_reader([](uint16_t) { return (uint8_t)0x81; });
  EXPECT_EQ(rd(0xE1), 0x81);
  EXPECT_EQ(get_data_r(0xE1), 0x81);
  EXPECT_EQ(get_index_w(), 0xE1);
  EXPECT_EQ(fake::trace(), (std::vector<access>{{true, 0x2E0, 0xE3},
                                                {true, 0x2E2, 0x5A},
                                                {true, 0x2E0, 0xE1},
                                                {false, 0x2E2, 0x81}}));
}

TEST_F(Regs, ShadowAccessorsNeverTouchTheCard) {
  wr_ttl_buf(0, 0x5A);
  wr_vop_en_buf(4, 0x1FF);  // low 8 bits kept
  wr_other_en_buf(0x30);
  EXPECT_TRUE(fake::trace().empty());
  EXPECT_EQ(rd_vop_en_buf(4), 0xFF);
  EXPECT_EQ(rd_other_en_buf(), 0x30);
  wr_pin(1, 1);  // builds on the shadow byte
  EXPECT_EQ(fake::reg_writes(), (std::vector<fake::reg>{{true, 0xE0, 0x5B}}));
}

TEST_F(Regs, BaseAddressReachesThePortsAtTheNextInitH) {
  EXPECT_EQ(get_base_address(), 0x2E0);
  set_base_address(0x12345);  // low 16 bits kept
  EXPECT_EQ(get_base_address(), 0x2345);
  set_base_address(0x300);
  wr(0xE0, 1);
  EXPECT_EQ(fake::trace()[0].port, 0x2E0);
  EXPECT_EQ(fake::trace()[1].port, 0x2E2);
  init_h();
  fake::clear_trace();
  wr(0xE0, 1);
  EXPECT_EQ(fake::trace()[0].port, 0x300);
  EXPECT_EQ(fake::trace()[1].port, 0x302);
}

// A -b number whose ports (base to base + 2) would fall below 0100, the
// PC's own, or past ffff, where the data port wraps round to them, is
// refused and never taken; the ports a command line selects leave it out.
TEST(BaseOption, ThePcsOwnPortsAreRefused) {
  const struct {
    const char *arg;
    int found;
    unsigned address;
  } cases[] = {
      {"-b20", BASE_REFUSED, 0x20},     {"-b0", BASE_REFUSED, 0},
      {"-bff", BASE_REFUSED, 0xFF},     {"-b10020", BASE_REFUSED, 0x20},
      {"-bFFFF", BASE_REFUSED, 0xFFFF}, {"-b-1", BASE_REFUSED, 0xFFFF},
      {"-bfffe", BASE_REFUSED, 0xFFFE}, {"-b1fffe", BASE_REFUSED, 0xFFFE},
      {"-bfffd", BASE_GIVEN, 0xFFFD},   {"-b100", BASE_GIVEN, 0x100},
      {"-B2e0", BASE_GIVEN, 0x2E0},     {"-bxyz", BASE_NO_NUMBER, 0},
      {"x.bin", BASE_NOT_OPTION, 0}};
  for (const auto &c : cases) {
    uint16_t address = 0;
    EXPECT_EQ(parse_base_option(c.arg, &address), c.found) << c.arg;
    if (c.found >= BASE_GIVEN) {
      EXPECT_EQ(address, c.address) << c.arg;
    }
    unsigned checked;
    EXPECT_EQ(check_base_option(c.arg, &checked), c.found == BASE_NOT_OPTION ? 0
                                                  : c.found == BASE_REFUSED  ? 2
                                                                            : 1)
        << c.arg;
    set_base_address(DEFAULT_BASE);
    EXPECT_EQ(set_base_option(c.arg), c.found != BASE_NOT_OPTION) << c.arg;
    EXPECT_EQ(get_base_address(),
              c.found == BASE_GIVEN ? (int)c.address : DEFAULT_BASE)
        << c.arg;
  }
  for (const char *refused : {"-b20", "-bffff"}) {
    char prog[] = "avrprog", arg[16];
    snprintf(arg, sizeof arg, "%s", refused);
    char *argv[] = {prog, arg};
    uint16_t ports[64];
    int n = card_ports(2, argv, ports, 64);
    EXPECT_EQ(n, 32) << refused;
    for (int i = 0; i < n; i++) {
      EXPECT_GE(ports[i], 0x200) << refused;
      EXPECT_LE(ports[i], 0x2F2) << refused;
    }
  }
}

TEST(TabBase, SixteenEntriesFrom0x200) {
  for (int n = 0; n < 16; n++)
    EXPECT_EQ(get_tab_base(n), 0x200 + 16 * n);
}

}  // namespace
