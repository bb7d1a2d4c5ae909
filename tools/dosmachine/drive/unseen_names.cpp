// The host's names that DOS does not see. A file the user made on Linux
// often has a long name (blinky_test.ihx); DOS cuts the name it is given
// to 8.3 (BLINKY_T.IHX) and finds nothing, and the program can only say
// that the file did not open. The machine says once for each such entry
// what DOS looked for instead.
#include <dirent.h>
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>

#include "sim/message_lines.h"
#include "tools/dosmachine/drive/drive.h"

namespace dosm {

namespace {

std::string g_program = "dosmachine";
std::set<std::string> g_noted;

}  // namespace

void unseen_names_start(const std::string &program) { g_program = program; }

void note_unseen_name(const std::string &dir, const std::string &name) {
  DIR *d = opendir(dir.c_str());
  if (!d)
    return;
  while (dirent *e = readdir(d)) {
    std::string folded;
    if (!fold_dos_name(e->d_name, &folded) || folded != name ||
        strcasecmp(e->d_name, name.c_str()) == 0)
      continue;
    // The folder as the user knows it: from the current one, without "./".
    std::string path = dir == "." ? e->d_name : dir.substr(2) + "/" + e->d_name;
    if (g_noted.insert(path).second)
      sim::print_message(stderr, "%s: %s is not an 8.3 name; DOS looks for %s",
                         g_program.c_str(), path.c_str(), name.c_str());
  }
  closedir(d);
}

}  // namespace dosm
