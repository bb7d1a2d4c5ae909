// The files of the fuzz runs: every name the program code opens is a file
// of one private directory, made at the first use, emptied before each run
// and removed at the end; a name that would leave it ("/" in it, "." or
// "..") opens nothing. The targets that use it have the image-file code
// compiled with fopen, remove and the platform's file operations renamed
// to the sandbox's (CMakeLists.txt), so that libFuzzer's own files go
// where it puts them.
#ifndef TESTS_FUZZ_SANDBOX_H
#define TESTS_FUZZ_SANDBOX_H

#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

namespace fuzz {

void sandbox_empty();
// Name and size of each file in it.
std::vector<std::pair<std::string, long>> sandbox_files();
// Writes a file into it and reads one back, for the checks.
void sandbox_put(const std::string &name, const std::string &bytes);
std::string sandbox_get(const std::string &name);

}  // namespace fuzz

extern "C" FILE *sandbox_fopen(const char *name, const char *mode);
extern "C" int sandbox_remove(const char *name);
// What the platform's file operations do, on the sandbox's files.
int sandbox_file_kind(const char *name);
bool sandbox_replace_file(const char *new_name, const char *name);

#endif
