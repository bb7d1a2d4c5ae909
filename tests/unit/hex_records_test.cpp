// The record reader on small files made here, a table each: what a file's
// head makes of it, and what a whole file puts into the image or which
// line it stops at, and why. Every file is also fed one byte at a time, as
// the 16-bit build's small reads might split it.
#include "support/hex_records.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::string hex2(unsigned v) {
  char b[3];
  snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

// An Intel HEX record with its checksum; fix changes the checksum.
std::string intel(unsigned type, unsigned address,
                  const std::vector<unsigned> &data, int fix = 0) {
  std::vector<unsigned> b = {(unsigned)data.size(), address >> 8,
                             address & 0xFF, type};
  b.insert(b.end(), data.begin(), data.end());
  unsigned sum = 0;
  std::string s = ":";
  for (unsigned v : b) {
    sum += v;
    s += hex2(v);
  }
  return s + hex2(0x100 - (sum & 0xFF) + (unsigned)fix);
}

// An S-record of type t with an address of the type's width.
std::string srec(int t, unsigned address, const std::vector<unsigned> &data,
                 int fix = 0) {
  static const int widths[10] = {2, 2, 3, 4, 2, 2, 3, 4, 3, 2};
  std::vector<unsigned> b = {(unsigned)(widths[t] + data.size() + 1)};
  for (int i = widths[t] - 1; i >= 0; i--)
    b.push_back((address >> (8 * i)) & 0xFF);
  b.insert(b.end(), data.begin(), data.end());
  unsigned sum = 0;
  std::string s = "S";
  s += std::to_string(t);  // appended: GCC 12 -O3 sees an overlap otherwise
  for (unsigned v : b) {
    sum += v;
    s += hex2(v);
  }
  return s + hex2(~sum + (unsigned)fix);
}

const std::string kEnd = intel(1, 0, {});
const std::string kS9 = srec(9, 0, {});

struct read_result {
  int problem;
  uint32_t line;
  uint32_t value;
  uint32_t count;
  std::map<uint32_t, uint8_t> bytes;  // the image's bytes that are not 0xFF
};

read_result read(int format, const std::string &text, uint32_t size,
                 unsigned piece, uint32_t alias = 0) {
  std::vector<uint8_t> image(size, 0xFF);
  static hex_reader r;
  hex_start(&r, format, image.data(), size, alias);
  int p = HEX_OK;
  for (size_t at = 0; at < text.size() && p == HEX_OK; at += piece) {
    size_t n = std::min<size_t>(piece, text.size() - at);
    p = hex_feed(&r, (const uint8_t *)text.data() + at, (unsigned)n);
  }
  if (p == HEX_OK)
    p = hex_finish(&r);
  read_result out = {p, p ? r.problem_line : 0, r.value, r.count, {}};
  if (p == HEX_OK)
    for (uint32_t a = 0; a < size; a++)
      if (image[a] != 0xFF)
        out.bytes[a] = image[a];
  return out;
}

struct file_case {
  const char *what;
  int format;
  std::string text;
  uint32_t size;
  int problem;
  uint32_t line;   // of the problem
  uint32_t value;  // of the problem
  std::map<uint32_t, uint8_t> bytes;
};

const std::vector<file_case> &file_cases() {
  static const std::vector<file_case> cases = {
      {"data and end, LF",
       HEX_INTEL,
       intel(0, 0x10, {1, 2, 3}) + "\n" + kEnd + "\n",
       512,
       HEX_OK,
       0,
       0,
       {{0x10, 1}, {0x11, 2}, {0x12, 3}}},
      {"CR LF, CR alone, lower case, no last line end",
       HEX_INTEL,
       ":0200000012ab41\r\n" + intel(0, 0x1FF, {0x5A}) + "\r" + kEnd,
       512,
       HEX_OK,
       0,
       0,
       {{0, 0x12}, {1, 0xAB}, {0x1FF, 0x5A}}},
      {"empty lines, blanks and a DOS end mark after the end",
       HEX_INTEL,
       "\n" + intel(0, 0, {7}) + "\n\n\r\n" + kEnd + "\r\n \t\r\n\x1A",
       512,
       HEX_OK,
       0,
       0,
       {{0, 7}}},
      {"segment base 0010h: paragraph 16",
       HEX_INTEL,
       intel(2, 0, {0x00, 0x10}) + "\n" + intel(0, 4, {9}) + "\n" + kEnd,
       512,
       HEX_OK,
       0,
       0,
       {{0x104, 9}}},
      {"linear base and both start addresses",
       HEX_INTEL,
       intel(4, 0, {0, 0}) + "\n" + intel(3, 0, {0, 0, 1, 0}) + "\n" +
           intel(5, 0, {0, 0, 0, 8}) + "\n" + intel(0, 2, {4}) + "\n" + kEnd,
       512,
       HEX_OK,
       0,
       0,
       {{2, 4}}},
      {"no data", HEX_INTEL, kEnd + "\n", 512, HEX_OK, 0, 0, {}},
      {"bad checksum",
       HEX_INTEL,
       intel(0, 0, {1}) + "\n" + intel(0, 1, {2}, 1) + "\n" + kEnd,
       512,
       HEX_CHECKSUM,
       2,
       0,
       {}},
      {"a short line",
       HEX_INTEL,
       intel(0, 0, {1}) + "\n:0300000001020\n" + kEnd,
       512,
       HEX_ODD_DIGITS,
       2,
       0,
       {}},
      {"fewer bytes than the count",
       HEX_INTEL,
       intel(0, 0, {1}) + "\n:030000000102F9\n" + kEnd,
       512,
       HEX_SHORT,
       2,
       0,
       {}},
      {"more bytes than the count",
       HEX_INTEL,
       intel(0, 0, {1}) + "\n:01000000010203F9\n" + kEnd,
       512,
       HEX_LONG,
       2,
       0,
       {}},
      {"fewer than a record's five bytes",
       HEX_INTEL,
       ":0000\n" + kEnd,
       512,
       HEX_SHORT,
       1,
       0,
       {}},
      {"a character that is no digit",
       HEX_INTEL,
       intel(0, 0, {1}) + "\n:01000100G2FC\n" + kEnd,
       512,
       HEX_NOT_DIGIT,
       2,
       0,
       {}},
      {"a blank inside a record",
       HEX_INTEL,
       intel(0, 0, {1}) + "\n:0100010 002FC\n" + kEnd,
       512,
       HEX_NOT_DIGIT,
       2,
       0,
       {}},
      {"blanks and tabs before and after each record, 1Ah after the last",
       HEX_INTEL,
       "\r\n \t\r\n  " + intel(0, 0, {1}) + "  \r\n\t" + intel(0, 1, {2}) +
           "\t\n" + kEnd + "\x1A",
       512,
       HEX_OK,
       0,
       0,
       {{0, 1}, {1, 2}}},
      {"a line that is no record",
       HEX_INTEL,
       intel(0, 0, {1}) + "\n" + srec(1, 0, {1}) + "\n" + kEnd,
       512,
       HEX_NOT_RECORD,
       2,
       0,
       {}},
      {"unknown record type",
       HEX_INTEL,
       intel(0, 0, {1}) + "\n\n" + intel(6, 0, {1}) + "\n" + kEnd,
       512,
       HEX_UNKNOWN_TYPE,
       3,
       6,
       {}},
      {"an end record with data",
       HEX_INTEL,
       intel(1, 0, {0}) + "\n",
       512,
       HEX_TYPE_LENGTH,
       1,
       0,
       {}},
      {"a base of three bytes",
       HEX_INTEL,
       intel(4, 0, {0, 0, 0}) + "\n" + kEnd,
       512,
       HEX_TYPE_LENGTH,
       1,
       0,
       {}},
      {"an address past the image",
       HEX_INTEL,
       intel(0, 0x1FE, {1, 2, 3}) + "\n" + kEnd,
       512,
       HEX_PAST_IMAGE,
       1,
       0x200,
       {}},
      {"a linear base past the image",
       HEX_INTEL,
       intel(4, 0, {0x00, 0x81}) + "\n" + intel(0, 0, {1}) + "\n" + kEnd,
       512,
       HEX_PAST_IMAGE,
       2,
       0x810000,
       {}},
      {"past the largest image the map covers",
       HEX_INTEL,
       intel(4, 0, {0, 0}) + "\n" + intel(2, 0, {0x04, 0x00}) + "\n" +
           intel(0, 0, {1}) + "\n" + kEnd,
       65536,
       HEX_PAST_IMAGE,
       3,
       0x4000,
       {}},
      {"an address given twice",
       HEX_INTEL,
       intel(0, 0x20, {1, 2}) + "\n" + intel(0, 0x21, {3}) + "\n" + kEnd,
       512,
       HEX_TWICE,
       2,
       0x21,
       {}},
      {"a record after the end",
       HEX_INTEL,
       kEnd + "\n" + intel(0, 0, {1}) + "\n",
       512,
       HEX_AFTER_END,
       2,
       0,
       {}},
      {"no end record",
       HEX_INTEL,
       intel(0, 0, {1}) + "\n" + intel(0, 1, {2}) + "\n\n",
       512,
       HEX_NO_END,
       2,
       0,
       {}},
      {"more digits than a record holds",
       HEX_INTEL,
       ":" + std::string(2 * HEX_RECORD_MAX + 2, '0') + "\n" + kEnd,
       512,
       HEX_TOO_LONG,
       1,
       0,
       {}},
      {"S-records: header, 16, 24 and 32-bit data, count, end",
       HEX_MOTOROLA,
       srec(0, 0, {'h', 'i'}) + "\n" + srec(1, 0x100, {1, 2}) + "\r\n" +
           srec(2, 0x1F0, {3}) + "\r\n" + srec(3, 0x10, {4}) + "\n" +
           srec(5, 3, {}) + "\n" + kS9 + "\n",
       512,
       HEX_OK,
       0,
       0,
       {{0x100, 1}, {0x101, 2}, {0x1F0, 3}, {0x10, 4}}},
      {"S8 and S7 end a file too",
       HEX_MOTOROLA,
       srec(1, 0, {1}) + "\n" + srec(8, 0x1234, {}) + "\n",
       512,
       HEX_OK,
       0,
       0,
       {{0, 1}}},
      {"S-record bad checksum",
       HEX_MOTOROLA,
       srec(1, 0, {1}) + "\n" + srec(1, 1, {1}, 1) + "\n" + kS9,
       512,
       HEX_CHECKSUM,
       2,
       0,
       {}},
      {"S4 is reserved",
       HEX_MOTOROLA,
       srec(1, 0, {1}) + "\n" + srec(4, 0, {1}) + "\n" + kS9,
       512,
       HEX_UNKNOWN_S_TYPE,
       2,
       4,
       {}},
      {"a count that differs",
       HEX_MOTOROLA,
       srec(1, 0, {1}) + "\n" + srec(5, 2, {}) + "\n" + kS9,
       512,
       HEX_COUNT,
       2,
       2,
       {}},
      {"an S9 with data",
       HEX_MOTOROLA,
       srec(1, 0, {1}) + "\n" + srec(9, 0, {1}),
       512,
       HEX_TYPE_LENGTH,
       2,
       0,
       {}},
      {"an S1 too short for its address",
       HEX_MOTOROLA,
       "S10200FD\n" + kS9,
       512,
       HEX_TYPE_LENGTH,
       1,
       0,
       {}},
      {"an S without its type digit",
       HEX_MOTOROLA,
       srec(1, 0, {1}) + "\nSx\n" + kS9,
       512,
       HEX_NOT_RECORD,
       2,
       0,
       {}},
      {"S-record past the image",
       HEX_MOTOROLA,
       srec(1, 0x1FF, {1, 2}) + "\n" + kS9,
       512,
       HEX_PAST_IMAGE,
       1,
       0x200,
       {}},
      {"S-records without an end",
       HEX_MOTOROLA,
       srec(1, 0, {1}) + "\n",
       512,
       HEX_NO_END,
       1,
       0,
       {}},
      {"lower case, s and digits",
       HEX_MOTOROLA,
       "s1040010ab40  \ns9030000fc\n",
       512,
       HEX_OK,
       0,
       0,
       {{0x10, 0xAB}}},
      {"whole at an S5 count, without an end record",
       HEX_MOTOROLA,
       srec(0, 0, {'h'}) + "\n" + srec(1, 0, {1}) + "\n" + srec(2, 1, {2}) +
           "\n" + srec(5, 2, {}) + "\n\n",
       512,
       HEX_OK,
       0,
       0,
       {{0, 1}, {1, 2}}},
      {"whole at an S6 count",
       HEX_MOTOROLA,
       srec(3, 0, {1}) + "\n" + srec(6, 1, {}),
       512,
       HEX_OK,
       0,
       0,
       {{0, 1}}},
      {"data after the count, then no end",
       HEX_MOTOROLA,
       srec(1, 0, {1}) + "\n" + srec(5, 1, {}) + "\n" + srec(1, 1, {2}) + "\n",
       512,
       HEX_NO_END,
       3,
       0,
       {}},
      {"a count that is not the data's, without an end",
       HEX_MOTOROLA,
       srec(1, 0, {1}) + "\n" + srec(1, 1, {2}) + "\n" + srec(5, 1, {}) + "\n",
       512,
       HEX_COUNT,
       3,
       1,
       {}},
      {"an S5 count ends no Intel HEX",
       HEX_INTEL,
       intel(0, 0, {1}) + "\n" + srec(5, 1, {}) + "\n",
       512,
       HEX_NOT_RECORD,
       2,
       0,
       {}},
  };
  return cases;
}

TEST(HexRecords, WhatAFileGivesOrWhereItStops) {
  for (const file_case &c : file_cases())
    for (unsigned piece : {100000u, 1u, 7u}) {
      read_result r = read(c.format, c.text, c.size, piece);
      EXPECT_EQ(r.problem, c.problem) << c.what << ", pieces of " << piece;
      EXPECT_EQ(r.line, c.line) << c.what;
      if (c.problem != HEX_OK) {
        EXPECT_EQ(r.value, c.value) << c.what;
        continue;
      }
      EXPECT_EQ(r.bytes, c.bytes) << c.what;
      EXPECT_EQ(r.count, c.bytes.size()) << c.what;
    }
}

// A data byte of FFh is a byte given, counted and mapped like any other.
TEST(HexRecords, ErasedBytesCountAsGiven) {
  read_result r =
      read(HEX_INTEL,
           intel(0, 0, {0xFF, 0xFF}) + "\n" + intel(0, 1, {0}) + "\n" + kEnd,
           512, 1000);
  EXPECT_EQ(r.problem, HEX_TWICE);
  EXPECT_EQ(r.value, 1u);
  r = read(HEX_INTEL, intel(0, 0, {0xFF, 0xFF}) + "\n" + kEnd, 512, 1000);
  EXPECT_EQ(r.problem, HEX_OK);
  EXPECT_EQ(r.count, 2u);
}

struct head_case {
  const char *what;
  std::string head;
  int format;
  unsigned text;  // where the text begins
};

// A file is records when its first line that is not blank starts as a
// record does and holds hexadecimal digits alone up to its end; whether the
// record is right is the reader's affair. Anything else is raw: binary
// images that begin with ':' or "S1" stay loadable.
TEST(HexRecords, TheFirstLineThatIsNotBlankDecidesTheFormat) {
  const std::string bom = "\xEF\xBB\xBF";
  const head_case cases[] = {
      {"an end record alone", kEnd, HEX_INTEL, 0},
      {"a data record, then anything", intel(0, 0, {1}) + "\r\n\x01\x02",
       HEX_INTEL, 0},
      {"an S0 header", srec(0, 0, {'a'}) + "\n", HEX_MOTOROLA, 0},
      {"an S9 alone, lower case", "s9030000fc", HEX_MOTOROLA, 0},
      {"S9 record", kS9, HEX_MOTOROLA, 0},
      {"a type the reader refuses", intel(6, 0, {}) + "\n", HEX_INTEL, 0},
      {"bad checksum", intel(0, 0, {1}, 1) + "\n", HEX_INTEL, 0},
      {"odd digits", ":00000001FFF\n", HEX_INTEL, 0},
      {"a byte-order mark first", bom + kEnd + "\r\n", HEX_INTEL, 3},
      {"a byte-order mark, blank lines, blanks", bom + "\r\n\r\n \t" + kS9,
       HEX_MOTOROLA, 3},
      {"blanks and a tab after the checksum", kEnd + " \t\n", HEX_INTEL, 0},
      {"the end of the file's text mark after it", kEnd + "\x1A", HEX_INTEL, 0},
      {"digits up to the head's end", ":" + std::string(HEX_HEAD - 1, '0'),
       HEX_INTEL, 0},
      {"a pair of digits", ":00\n", HEX_INTEL, 0},
      {"one digit", ":0\n", HEX_NONE, 0},
      {"a colon alone", ":\n", HEX_NONE, 0},
      {"a colon, then binary", std::string(":\x10\x00\x00", 4), HEX_NONE, 0},
      {"hexadecimal digits, then binary", ":00000001FF\x01", HEX_NONE, 0},
      {"an S and a digit, then binary", "S1\x80\x81", HEX_NONE, 0},
      {"a blank inside the line", ":10 000000\n", HEX_NONE, 0},
      {"an S and no digit", "SX0000\n", HEX_NONE, 0},
      {"text", "Hello\r\n", HEX_NONE, 0},
      {"a byte-order mark, then text", bom + "Hello", HEX_NONE, 3},
      {"half a byte-order mark", "\xEF\xBB:00\n", HEX_NONE, 0},
      {"blank lines only", "\r\n\r\n", HEX_NONE, 0},
      {"empty", "", HEX_NONE, 0},
  };
  for (const head_case &c : cases) {
    unsigned text = 99;
    int f = hex_format_of((const uint8_t *)c.head.data(),
                          (unsigned)c.head.size(), &text);
    EXPECT_EQ(f, c.format) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
}

// avr-gcc's EEPROM at 810000h: with that alias, data from there on are
// the image's from 0; data below it then are refused. Without it, or when
// the data begin below it, the addresses are the file's.
TEST(HexRecords, DataAtTheAliasAreTakenFromZero) {
  const uint32_t kAlias = 0x810000;
  const std::string at_alias = intel(4, 0, {0x00, 0x81}) + "\n" +
                               intel(0, 0x10, {1, 2}) + "\n" +
                               intel(0, 0x1FF, {3}) + "\n" + kEnd;
  read_result r = read(HEX_INTEL, at_alias, 512, 1000, kAlias);
  EXPECT_EQ(r.problem, HEX_OK);
  EXPECT_EQ(r.bytes,
            (std::map<uint32_t, uint8_t>{{0x10, 1}, {0x11, 2}, {0x1FF, 3}}));
  r = read(HEX_MOTOROLA, srec(2, 0x810000, {7}) + "\n" + srec(8, 0, {}) + "\n",
           512, 1, kAlias);
  EXPECT_EQ(r.problem, HEX_OK);
  EXPECT_EQ(r.bytes, (std::map<uint32_t, uint8_t>{{0, 7}}));

  struct refused {
    const char *what;
    std::string text;
    uint32_t alias;
    int problem;
    uint32_t line, value;
  };
  const refused cases[] = {
      {"no alias", at_alias, 0, HEX_PAST_IMAGE, 2, 0x810010},
      {"past the image from the alias", srec(2, 0x8101FF, {1, 2}) + "\n" + kS9,
       kAlias, HEX_PAST_IMAGE, 1, 0x810200},
      {"data below the alias after data there",
       srec(2, 0x810000, {1}) + "\n" + srec(1, 0x20, {2}) + "\n" + kS9, kAlias,
       HEX_MIXED, 2, 0x20},
      {"data at the alias after data below it",
       srec(1, 0x20, {2}) + "\n" + srec(2, 0x810000, {1}) + "\n" + kS9, kAlias,
       HEX_PAST_IMAGE, 2, 0x810000},
      {"the same address twice, from the alias",
       srec(2, 0x810005, {1}) + "\n" + srec(2, 0x810005, {1}) + "\n" + kS9,
       kAlias, HEX_TWICE, 2, 0x810005},
  };
  for (const refused &c : cases) {
    r = read(c.text[0] == ':' ? HEX_INTEL : HEX_MOTOROLA, c.text, 512, 1000,
             c.alias);
    EXPECT_EQ(r.problem, c.problem) << c.what;
    EXPECT_EQ(r.line, c.line) << c.what;
    EXPECT_EQ(r.value, c.value) << c.what;
  }
}

TEST(HexRecords, EveryProblemIsTold) {
  for (int p = HEX_OK + 1; p < HEX_PROBLEMS; p++)
    EXPECT_STRNE(hex_problem_text(p), "") << p;
  EXPECT_STREQ(hex_problem_text(HEX_PROBLEMS), "");
}

}  // namespace
