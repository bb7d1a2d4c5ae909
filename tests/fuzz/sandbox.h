// The files of the fuzz runs: every name the program code opens is a file
// of one private directory, made at the first use, emptied before each run
// and removed at the end; a name that would leave it ("/" in it, "." or
// "..") opens nothing. The sandbox's file calls take the place of the
// host platform's (pc/file_syscalls.h) from the first
// sandbox_empty on, so that only the program's files go there and
// libFuzzer's own go where it puts them.
#ifndef TESTS_FUZZ_SANDBOX_H
#define TESTS_FUZZ_SANDBOX_H

#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

namespace fuzz {

// Empties it, its file calls in force.
void sandbox_empty();
// Name and size of each file in it.
std::vector<std::pair<std::string, long>> sandbox_files();
// Writes a file into it and reads one back, for the checks.
void sandbox_put(const std::string &name, const std::string &bytes);
std::string sandbox_get(const std::string &name);

}  // namespace fuzz

#endif
