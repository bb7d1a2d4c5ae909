// mcsprog's menu keys 2 and 3: the flash image to and from files, as many
// bytes as the model's range, run as a user runs them.
#include <gtest/gtest.h>

#include <string>

#include "tests/session/mcs_session.h"
#include "tests/util/screens.h"
#include "tests/util/typed_keys.h"

namespace {

using keys::bs;
using keys::file_cmd;
using keys::file_esc;
using mcssession::mcsprog;
using mcssession::run_options;
using mcssession::run_result;

// The file prompt offers the name confirmed last ("img" from the command
// line at first); these keys replace it with another name.
std::string load(const std::string &name) { return file_cmd('2', 10, name); }
std::string save(const std::string &name) { return file_cmd('3', 10, name); }

run_result files_session(const std::string &keys, const run_options &base) {
  run_options ro = base;
  ro.args.insert(ro.args.begin(), "-s");
  ro.args.push_back("img");
  run_result o = mcsprog(keys + "q", ro);
  mcssession::expect_safe(o);
  return o;
}

TEST(McsFiles, TheRangeDecidesHowManyBytesMove) {
  run_options ro;
  ro.args = {"-52"};
  ro.files["a"] = std::string(8192, '\x11');
  ro.files["b"] = std::string(100, '\x22');
  ro.files["long"] = std::string(5000, '\x33');
  // A whole AT89C52 image, then 100 bytes into the AT89C51's range, then
  // the AT89C52 again: bytes 4096 up kept their values.
  run_result o =
      files_session(load("a") + "taq\r" + load("b") + save("c51") + "tbq\r" +
                        save("c52") + "taq\r" + load("long") + save("cut"),
                    ro);
  EXPECT_TRUE(o.has("Reading from disk...\nReaded 8192 bytes of data\n"));
  EXPECT_TRUE(o.has("Readed 100 bytes of data\n"));
  EXPECT_TRUE(o.has("Writing to disk...\nWrited 4096 bytes of data\n"));
  EXPECT_TRUE(o.has("Writed 8192 bytes of data\n"));
  EXPECT_TRUE(o.has("Readed 4096 bytes of data\n"));
  std::string c51 = std::string(100, '\x22') + std::string(3996, '\xff');
  EXPECT_EQ(o.file("c51"), c51);
  EXPECT_EQ(o.file("c52"), c51 + std::string(4096, '\x11'));
  EXPECT_EQ(o.file("cut"), std::string(4096, '\x33'));
}

TEST(McsFiles, HeadingsAndTheOfferedName) {
  run_options ro;
  ro.files["img"] = "\x01\x02";
  run_result o = files_session("2\r\r3\r\r", ro);
  std::vector<std::string> s = session::screens(o.r.out);
  ASSERT_GE(s.size(), 5u);
  const std::string &read_heading = screens::kReadFlashFile;
  const std::string &save_heading = screens::kWriteFlashFile;
  EXPECT_EQ(s[2].substr(0, read_heading.size()), read_heading);
  EXPECT_NE(s[2].find("ENTER FILE NAME:  "), std::string::npos);
  EXPECT_EQ(s[4].substr(0, save_heading.size()), save_heading);
  EXPECT_EQ(o.file("img"), std::string("\x01\x02", 2) +
                               std::string(8190, '\xff'));  // saved over
}

TEST(McsFiles, EscKeepsTheImageAndAMissingFileLeavesItBlank) {
  run_options ro;
  ro.files["img"] = std::string(8192, '\x44');
  run_result o =
      files_session(file_cmd('2') + file_esc('2', bs(10) + "x") + save("kept") +
                        load("missing") + save("blank"),
                    ro);
  EXPECT_EQ(o.file("kept"), std::string(8192, '\x44'));
  EXPECT_TRUE(o.has("Error opening file (missing)!\n"));
  EXPECT_EQ(o.file("blank"), std::string(8192, '\xff'));
}

}  // namespace
