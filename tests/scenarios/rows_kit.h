// What the scenario tables share: the images, the files the programs
// look for, the keys of a command and the texts they show.
#ifndef TESTS_SCENARIOS_ROWS_KIT_H
#define TESTS_SCENARIOS_ROWS_KIT_H

#include <string>
#include <vector>

#include "tests/scenarios/scenario.h"

namespace scenario {

extern const std::vector<std::string> kPrograms;  // avrprog, mcsprog

// An image of n bytes, none of them 0xFF, so that every byte is written.
std::string image(size_t n = 512);
// The image padded with erased bytes to the size a save writes.
std::string saved(const std::string &image, size_t size = 8192);
// The flash file a program loads and saves by default.
std::string flash_file(const std::string &program);
// "Insert AT90S8515 and press <ENTER>" or the AT89C5x's.
std::string insert_line(const std::string &program);
std::string short_name(const std::string &program);  // avr, mcs

// The keys of one command, with the Enter keys of its prompts.
extern const char kLoad[], kSave[], kProgram[], kVerify[], kRead[], kQuit[];
// The card not found at start: Enter before the menu.
extern const char kNotFound[];

// A row for program with its name made of the program's short name and
// the words given.
row make_row(const std::string &program, const std::string &group,
             const std::string &name, const std::string &tried);

}  // namespace scenario

#endif
