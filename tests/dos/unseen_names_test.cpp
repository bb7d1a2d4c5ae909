// The emulated machine's word on the host's names that DOS does not see:
// a load or save of a long name (blinky_test.ihx) reaches DOS cut to 8.3
// (BLINKY_T.IHX), which the folder does not hold, and the program can say
// no more than that the file did not open. The machine says on standard
// error what DOS looked for, once for each such entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/dos/dos_runs.h"
#include "tests/util/screens.h"
#include "tests/util/typed_keys.h"

namespace {

const std::string kImage(300, '\x5A');

struct names_case {
  const char *what;
  std::string keys;  // after the start, before Q
  std::string err;   // all of standard error
  const char *out;   // a line standard output holds
};

const names_case kCases[] = {
    {"a long name, asked for twice",
     keys::file_cmd('2', 11, "blinky_test.ihx") + keys::file_cmd('2', 15),
     "avrprog: blinky_test.ihx is not an 8.3 name; DOS looks for "
     "BLINKY_T.IHX\n",
     "Error opening file (blinky_test.ihx)!"},
    {"the 8.3 name DOS makes of it", keys::file_cmd('2', 11, "blinky_t.ihx"),
     "avrprog: blinky_test.ihx is not an 8.3 name; DOS looks for "
     "BLINKY_T.IHX\n",
     "Error opening file (blinky_t.ihx)!"},
    {"a long folder", keys::file_cmd('2', 11, "hex_files/blink.ihx"),
     "avrprog: hex_files is not an 8.3 name; DOS looks for HEX_FILE\n",
     "Error opening file (hex_files/blink.ihx)!"},
    {"a mixed-case 8.3 name, which DOS finds",
     keys::file_cmd('2', 11, "mixed.ihx"), "", "Readed 300 bytes of data"},
    {"a name the folder holds in no form",
     keys::file_cmd('2', 11, "absent.ihx"), "",
     "Error opening file (absent.ihx)!"},
    // The save makes the 8.3 name beside the long one, which it leaves.
    {"a save to a long name", keys::file_cmd('3', 11, "blinky_test.ihx"),
     "avrprog: blinky_test.ihx is not an 8.3 name; DOS looks for "
     "BLINKY_T.IHX\n",
     "Writed 8192 bytes of data"},
};

TEST(DosMachine, SaysWhatDosLooksForWhereTheHostHasALongName) {
  if (dos::exe_path("avrprog", 16).empty()) {
    if (dos::required())
      ADD_FAILURE() << "the 16-bit build is missing";
    GTEST_SKIP() << "the 16-bit build is missing";
  }
  for (const names_case &c : kCases) {
    SCOPED_TRACE(c.what);
    std::string dir = session::temp_dir();
    ASSERT_EQ(mkdir((dir + "/hex_files").c_str(), 0777), 0);
    session::folder_result f = session::run_in_folder(
        DOSMACHINE_BIN, {.args = {dos::exe_path("avrprog", 16), "-s"},
                         .keys = c.keys + "q",
                         .files = {{"blinky_test.ihx", kImage},
                                   {"Mixed.Ihx", kImage},
                                   {"hex_files/blink.ihx", kImage}},
                         .dir = dir});
    EXPECT_EQ(f.r.status, 0);
    EXPECT_EQ(f.r.err, c.err);
    EXPECT_NE(f.r.out.find(c.out), std::string::npos) << f.r.out;
    EXPECT_EQ(f.file("blinky_test.ihx"), kImage);
    session::remove_tree(f.dir);
  }
}

}  // namespace
