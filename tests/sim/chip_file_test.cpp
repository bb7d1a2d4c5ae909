// The one load-or-create policy of the virtual chips' state files: a
// missing file is created blank, a file of the chip is loaded, and any
// other file is refused with a message and left exactly as it was.
#include "sim/chip_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "sim/catalogue.h"
#include "tests/util/session.h"

namespace {

using session::read_file;
using session::temp_dir;

const std::string kHeader = "all03 virtual chip at89c51 4\n";

TEST(ChipFile, MissingFileIsCreatedWithTheBlankChip) {
  std::string path = temp_dir() + "/chip";
  char data[4] = {'\xff', '\xff', '\xff', '\x00'}, error[200];
  sim::chip_file f;
  ASSERT_TRUE(f.open(path.c_str(), "at89c51", data, 4, error, sizeof error));
  EXPECT_EQ(read_file(path), kHeader + std::string(data, 4));
  data[0] = 0x12;
  f.save(data);
  EXPECT_EQ(read_file(path), kHeader + std::string(data, 4));
}

TEST(ChipFile, FileOfTheChipIsLoaded) {
  std::string path = temp_dir() + "/chip";
  std::ofstream(path, std::ios::binary) << kHeader << "abcd";
  char data[4] = {}, error[200];
  sim::chip_file f;
  ASSERT_TRUE(f.open(path.c_str(), "at89c51", data, 4, error, sizeof error));
  EXPECT_EQ(std::string(data, 4), "abcd");
}

TEST(ChipFile, AnythingElseIsRefusedAndNeverWritten) {
  std::string dir = temp_dir();
  const struct {
    const char *what;
    std::string path;
    const char *content;  // written first, unless null
    const char *message;
  } cases[] = {
      {"another chip's file", dir + "/avr",
       "all03 virtual chip at90s8515 8706\nxyz", "holds another chip"},
      {"another size", dir + "/size", "all03 virtual chip at89c51 8\nabcd",
       "holds another chip"},
      {"no chip file", dir + "/text", "hello\n",
       "not a file of a virtual chip"},
      {"empty", dir + "/empty", "", "not a file of a virtual chip"},
      {"cut short", dir + "/short", "all03 virtual chip at89c51 4\nab",
       "memories of 2 bytes, not 4"},
      {"longer", dir + "/long", "all03 virtual chip at89c51 4\nabcde",
       "memories of 5 bytes, not 4"},
      {"a directory", dir, nullptr, "is a directory"},
      {"missing folder", dir + "/no/chip", nullptr, "cannot be created"},
      {"a device that reads zeros", "/dev/full", nullptr,
       "not a file of a virtual chip"},
  };
  for (const auto &c : cases) {
    if (c.content)
      std::ofstream(c.path, std::ios::binary) << c.content;
    char data[4] = {1, 2, 3, 4}, error[200] = "";
    sim::chip_file f;
    EXPECT_FALSE(
        f.open(c.path.c_str(), "at89c51", data, 4, error, sizeof error))
        << c.what;
    EXPECT_NE(std::string(error).find(c.message), std::string::npos)
        << c.what << ": " << error;
    EXPECT_NE(std::string(error).find(c.path), std::string::npos) << error;
    EXPECT_EQ(std::string(data, 4), std::string("\1\2\3\4", 4)) << c.what;
    f.save(data);  // a refused file is never written
    if (c.content) {
      EXPECT_EQ(read_file(c.path), c.content) << c.what;
    }
  }
  struct stat st;
  EXPECT_NE(stat((dir + "/no").c_str(), &st), 0);
}

// The format alone, as the tests make and read the chips' files: written
// whole, read only when it is the chip's file with memories of that size.
TEST(ChipFile, WrittenAndReadInTheOneFormat) {
  std::string path = temp_dir() + "/chip";
  ASSERT_TRUE(sim::chip_file::write(path.c_str(), "at89c51", "abcd", 4));
  EXPECT_EQ(read_file(path), kHeader + "abcd");
  char data[4] = {};
  ASSERT_TRUE(sim::chip_file::read(path.c_str(), "at89c51", data, 4));
  EXPECT_EQ(std::string(data, 4), "abcd");
  const struct {
    const char *what, *chip;
    size_t size;
  } refused[] = {{"another chip", "at89c52", 4},
                 {"another size", "at89c51", 3}};
  for (const auto &c : refused) {
    char kept[4] = {1, 2, 3, 4};
    EXPECT_FALSE(sim::chip_file::read(path.c_str(), c.chip, kept, c.size))
        << c.what;
    EXPECT_EQ(std::string(kept, 4), std::string("\1\2\3\4", 4)) << c.what;
  }
  EXPECT_FALSE(
      sim::chip_file::read((path + "-missing").c_str(), "at89c51", data, 4));
  EXPECT_FALSE(
      sim::chip_file::write((path + "/no").c_str(), "at89c51", data, 4));
}

// Every model keeps its chips' files under the same policy.
TEST(ChipFile, EveryChipRefusesAnotherChipsFile) {
  std::string path = temp_dir() + "/other";
  const std::string other = "all03 virtual chip other 3\nxyz";
  for (const char *chip : {"at90s8515", "at90s8515-stuck", "at89c51", "at89c52",
                           "at89c55-5v", "at89c52-stuck"}) {
    std::ofstream(path, std::ios::binary) << other;
    sim::socket_device *device = nullptr;
    char error[200] = "";
    EXPECT_FALSE(
        sim::make_chip(chip, path.c_str(), &device, error, sizeof error))
        << chip;
    EXPECT_EQ(device, nullptr) << chip;
    EXPECT_NE(std::string(error).find("holds another chip (other 3)"),
              std::string::npos)
        << chip << ": " << error;
    EXPECT_EQ(read_file(path), other) << chip;
  }
}

}  // namespace
