// Terminal key sequences as PC extended keys.
#include "pc/key_decode.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

int decode(const char *seq) { return pc::decode_escape(seq, strlen(seq)); }

TEST(KeyDecode, SequencesOfThePcKeys) {
  const struct {
    const char *seq;
    int key;  // 256 + scan code
  } keys[] = {
      {"[H", 327},    {"[1~", 327},  {"OH", 327},   {"[7~", 327},
      {"[A", 328},    {"OA", 328},   {"[5~", 329},  {"[D", 331},
      {"[C", 333},    {"[F", 335},   {"[4~", 335},  {"OF", 335},
      {"[B", 336},    {"[6~", 337},  {"[2~", 338},  {"[3~", 339},
      {"OP", 315},    {"OQ", 316},   {"OR", 317},   {"OS", 318},
      {"[11~", 315},  {"[[A", 315},  {"[[E", 319},  {"[15~", 319},
      {"[17~", 320},  {"[18~", 321}, {"[19~", 322}, {"[20~", 323},
      {"[21~", 324},  {"[23~", 389}, {"[24~", 390}, {"[1;5C", 333},
      {"[3;2~", 339},
  };
  for (const auto &k : keys)
    EXPECT_EQ(256 + decode(k.seq), k.key) << k.seq;
}

TEST(KeyDecode, IncompleteAndForeignSequences) {
  for (const char *more : {"", "[", "O", "[1", "[15", "[1;5", "[["})
    EXPECT_EQ(decode(more), -1) << more;
  for (const char *none : {"x", "[Z", "[99~", "Ox", "[[Z"})
    EXPECT_EQ(decode(none), 0) << none;
}

}  // namespace
