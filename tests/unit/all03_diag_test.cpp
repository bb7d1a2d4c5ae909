// The base-address editor, the register dump and the conversions.
#include <gtest/gtest.h>

#include <string>

#include "all03/all03.h"
#include "sim/card.h"
#include "tests/fake/access_record.h"
#include "tests/fake/fake_platform.h"
#include "tests/util/screens.h"

namespace {

TEST(Conversions, HexDigitsAndBitReversal) {
  EXPECT_EQ(dec_to_hex(0x1A), 'A');
  EXPECT_EQ(dec_to_hex(9), '9');
  EXPECT_EQ(dec_to_hex(15), 'F');
  struct {
    int c, value;
  } digits[] = {{'0', 0},  {'9', 9},   {'A', 10},       {'F', 15},
                {'a', 10}, {'f', 15},  {'g', -1},       {'G', -1},
                {' ', -1}, {0xE1, -1}, {0x80 + 'A', -1}};
  for (const auto &d : digits)
    EXPECT_EQ(hex_to_dec(d.c), d.value) << d.c;
  EXPECT_EQ(reverse_bits(0x01), 0x80);
  EXPECT_EQ(reverse_bits(0x12), 0x48);
  EXPECT_EQ(reverse_bits(0x0F), 0xF0);
  EXPECT_EQ(reverse_bits(0xA5), 0xA5);
}

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    fake::attach_card(&card_);
    reset_card_state();
    init_h();
  }
  // Runs the editor on the keys; returns what it printed.
  std::string run(const std::string &keys) {
    fake::set_keys(keys);
    testing::internal::CaptureStdout();
    int r = fake::run([] { edit_base(); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, -1) << "the editor asked for more keys than given";
    return out;
  }
  sim::card card_{0x2E0};
};

std::string not_found(int base) {
  char s[16];
  snprintf(s, sizeof s, "%04x", base);
  return screens::not_found(s);
}

TEST_F(Editor, ScreenLayout) {
  std::string out = run("q");
  EXPECT_EQ(out.substr(0, 4), "\33[2J");
  EXPECT_NE(out.find(screens::base_editor("02e0") + "q\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("Error"), std::string::npos);
}

TEST_F(Editor, LowerAndUpperCaseSelectTheSameEntry) {
  for (const char *keys : {"eq", "Eq"}) {
    set_base_address(0x200);
    std::string out = run(keys);
    EXPECT_EQ(get_base_address(), 0x2E0) << keys;
    EXPECT_NE(out.find(std::string("Enter command: ") + keys[0] + "\n"),
              std::string::npos);
    EXPECT_EQ(out.find("Error"), std::string::npos);
  }
}

TEST_F(Editor, OtherKeysOnlyRedraw) {
  // G, space, Enter, and F1 / Home whose scan codes' low bytes would not
  // matter: none selects an entry. Only printable keys are echoed.
  std::string keys = std::string("G \r") + '\0' + char(59) + '\0' + char(71) +
                     '\0' + 'A' + "q";
  std::string out = run(keys);
  EXPECT_EQ(get_base_address(), 0x2E0);
  EXPECT_NE(out.find("Enter command: G\n"), std::string::npos);
  EXPECT_NE(out.find("Enter command:  \n"), std::string::npos);
  EXPECT_EQ(out.find("Enter command: \r"), std::string::npos);
  // One screen for each of the seven keys.
  size_t screens = 0;
  for (size_t p = 0; (p = out.find("\33[2J", p)) != std::string::npos; p++)
    screens++;
  EXPECT_EQ(screens, 7u);
}

TEST_F(Editor, AMissingCardIsReportedAndTheAddressKept) {
  std::string out = run(std::string("0") + "x\r" + "q" + "\r");
  EXPECT_EQ(get_base_address(), 0x200);
  EXPECT_NE(out.find(not_found(0x200) + "Press <ENTER>\n"), std::string::npos);
  EXPECT_NE(out.find("BASE ADDRESS: 0200"), std::string::npos);
  // Leaving with no card there reports once more, without "Press <ENTER>".
  size_t last = out.rfind(not_found(0x200));
  EXPECT_EQ(out.substr(last), not_found(0x200));
  EXPECT_TRUE(card_.socket_dead());
}

TEST_F(Editor, ChoosingTheCardsAddressFindsIt) {
  set_base_address(0x200);
  std::string out = run("Eq");
  EXPECT_EQ(out.find("Error"), std::string::npos);
  EXPECT_EQ(get_id_port(), 0x2E0);
}

TEST(Dump, ReadsThirtyTwoRegistersWithoutTheAccessRecord) {
  fake::reset();
  sim::card card(0x2E0);
  fake::attach_card(&card);
  reset_card_state();
  init_h();
  wr_pin(1, 1);  // pin 1 reads high
  int index = get_index_r(), e0 = get_data_r(0xE0);
  fake::clear_trace();
  testing::internal::CaptureStdout();
  dump();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.substr(0, 4 + 24), screens::kClear + screens::kDumpHeading);
  EXPECT_NE(out.find("id=e0  data=01  --  id=f0  data=ff\n"),
            std::string::npos);
  EXPECT_NE(out.find("id=ef  data=ff  --  id=ff  data=ff\n"),
            std::string::npos);
  EXPECT_EQ(get_index_r(), index);
  EXPECT_EQ(get_data_r(0xE0), e0);
  // Sixty-four accesses: id out, data in, never a data-port write.
  ASSERT_EQ(fake::trace().size(), 64u);
  for (size_t i = 0; i < 64; i += 2) {
    EXPECT_EQ(fake::trace()[i].port, 0x2E0);
    EXPECT_FALSE(fake::trace()[i + 1].out);
  }
  // The layer's own access works on after it.
  EXPECT_EQ(rd(0xE0), 0x01);
}

}  // namespace
