// Keys from a file or a pipe: a line feed is Enter, and CR LF one Enter, so
// that a text file of keys drives the programs as typed.
#include <gtest/gtest.h>

#include <string>

#include "tests/util/programs.h"
#include "tests/util/session.h"

namespace {

TEST(RedirectedKeys, LineFeedAndCrLfAreOneEnterEach) {
  for (const char *enter : {"\n", "\r\n", "\r"}) {
    session::result r =
        programs::avrprog({"-s"}, std::string("s") + enter + enter + "q");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Signature[2]=01\nOK\nPress <ENTER>\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.rfind("Enter command: q\n"), r.out.size() - 17);
  }
}

}  // namespace
