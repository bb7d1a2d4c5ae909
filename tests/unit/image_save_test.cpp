// The content a save hands the platform: records formatted as the pieces
// are asked for, the same text however the pieces fall, read back by the
// record reader to the same image; the format a name gets.
#include "support/image_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/hex_records.h"
#include "tests/fake/fake_platform.h"
#include "tests/util/pattern.h"
#include "tests/util/session.h"

namespace {

// The whole content, asked for in pieces of at most room bytes.
std::string content_text(const plat_content &c, unsigned room) {
  std::string text;
  std::vector<char> piece(room);
  while (text.size() < c.size) {
    unsigned long left = c.size - text.size();
    unsigned n = c.piece(c.ctx, text.size(), piece.data(),
                         left < room ? (unsigned)left : room);
    EXPECT_GE(n, 1u);
    if (n < 1)
      break;
    text.append(piece.data(), n);
  }
  return text;
}

std::vector<uint8_t> bytes_of(const std::string &s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(ImageSave, RecordsAsToolsWriteThem) {
  fake::reset();
  std::vector<uint8_t> image(20);
  for (size_t i = 0; i < image.size(); i++)
    image[i] = (uint8_t)(i * 17);
  struct format_case {
    int format;
    bool dos;
    std::string text;
  };
  const format_case cases[] = {
      {HEX_INTEL, false,
       ":1000000000112233445566778899AABBCCDDEEFFF8\n"
       ":040010001021324346\n"
       ":00000001FF\n"},
      {HEX_INTEL, true,
       ":1000000000112233445566778899AABBCCDDEEFFF8\r\n"
       ":040010001021324346\r\n"
       ":00000001FF\r\n"},
      {HEX_MOTOROLA, false,
       "S0030000FC\n"
       "S113000000112233445566778899AABBCCDDEEFFF4\n"
       "S10700101021324342\n"
       "S9030000FC\n"},
  };
  for (const format_case &c : cases) {
    fake::end_lines_as_dos(c.dos);
    plat_content content;
    save_content(&content, c.format, image.data(), (unsigned)image.size());
    EXPECT_EQ(content.size, c.text.size());
    for (unsigned room : {4096u, 1u, 7u, 44u})
      EXPECT_EQ(content_text(content, room), c.text) << room;
    // The image's bytes in whole lines of a file cut short.
    size_t first = c.text.find('\n') + 1, second = c.text.find('\n', first) + 1;
    unsigned header = c.format == HEX_MOTOROLA ? (unsigned)first : 0;
    unsigned data_line = (unsigned)(c.format == HEX_MOTOROLA ? second : first);
    EXPECT_EQ(saved_data(c.format, 0), 0u);
    EXPECT_EQ(saved_data(c.format, header), 0u);
    EXPECT_EQ(saved_data(c.format, data_line - 1), 0u);
    EXPECT_EQ(saved_data(c.format, data_line), 16u);
    EXPECT_EQ(saved_data(c.format, c.text.size() - 1), 20u);
    EXPECT_EQ(saved_data(c.format, c.text.size()), 20u);
  }
  fake::reset();
  plat_content raw;
  save_content(&raw, HEX_NONE, image.data(), (unsigned)image.size());
  EXPECT_EQ(content_text(raw, 3), std::string(image.begin(), image.end()));
  EXPECT_EQ(saved_data(HEX_NONE, 13), 13u);
}

// Every image of the programs, saved as records and read again: the same
// bytes, every one of them given (FFh too).
TEST(ImageSave, RecordsReadBackToTheSameImage) {
  static hex_reader r;
  for (bool dos : {false, true})
    for (int format : {HEX_INTEL, HEX_MOTOROLA})
      for (unsigned size : {512u, 4096u, 8192u, 12288u, 16384u, 100u}) {
        fake::reset();
        fake::end_lines_as_dos(dos);
        std::vector<uint8_t> image = bytes_of(pattern::unerased(size, size));
        image[0] = 0xFF;
        plat_content content;
        save_content(&content, format, image.data(), size);
        std::string text = content_text(content, 4096);
        unsigned start;
        EXPECT_EQ(
            hex_format_of((const uint8_t *)text.data(),
                          (unsigned)std::min<size_t>(text.size(), HEX_HEAD),
                          &start),
            format);
        std::vector<uint8_t> back(size, 0x00);
        hex_start(&r, format, back.data(), size, 0);
        EXPECT_EQ(
            hex_feed(&r, (const uint8_t *)text.data(), (unsigned)text.size()),
            HEX_OK);
        EXPECT_EQ(hex_finish(&r), HEX_OK);
        EXPECT_EQ(r.count, size);
        EXPECT_TRUE(back == image) << format << " " << size;
      }
  fake::reset();
}

TEST(ImageSave, TheFileOrElseTheNameSaysRecords) {
  char tmpl[] = "/tmp/all03-save-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  struct name_case {
    const char *name;
    const char *content;  // nullptr: no such file
    int format;
  };
  const name_case cases[] = {
      {"blink.ihx", nullptr, HEX_INTEL},
      {"BLINK.HEX", nullptr, HEX_INTEL},
      {"b.Hex", nullptr, HEX_INTEL},
      {"prog.srec", nullptr, HEX_MOTOROLA},
      {"PROG.S19", nullptr, HEX_MOTOROLA},
      {"prog.s28", nullptr, HEX_MOTOROLA},
      {"prog.S37", nullptr, HEX_MOTOROLA},
      {"prog.mot", nullptr, HEX_MOTOROLA},
      {"flash90.bin", nullptr, HEX_NONE},
      {"hex", nullptr, HEX_NONE},
      {"prog.hexa", nullptr, HEX_NONE},
      {"prog.s1", nullptr, HEX_NONE},
      {"intel.bin", ":00000001FF\n", HEX_INTEL},
      {"motorola", "\xEF\xBB\xBFS9030000FC\r\n", HEX_MOTOROLA},
      {"srec.hex", "S9030000FC\n", HEX_MOTOROLA},
      {"intel.s19", ":00000001FF\n", HEX_INTEL},
      {"raw.hex", "\x02\x00\x06", HEX_INTEL},
      {"raw.bin", "\x02\x00\x06", HEX_NONE},
      {"text.bin", "Hello\n", HEX_NONE},
  };
  for (const name_case &c : cases) {
    std::string path = dir + "/" + c.name;
    if (c.content)
      session::write_file(path, c.content);
    EXPECT_EQ(save_format(path.c_str()), c.format) << c.name;
  }
  // A folder is no file to look into: its name alone counts.
  std::string folder = dir + "/folder.hex";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  EXPECT_EQ(save_format(folder.c_str()), HEX_INTEL);
  session::remove_tree(dir);
}

}  // namespace
