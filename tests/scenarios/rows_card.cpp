// No card, a card at another base, an empty socket and the wrong chip:
// each program loads an image, programs it and verifies it.
#include "tests/scenarios/rows_kit.h"

namespace scenario {

std::vector<row> card_rows() {
  const std::string group = "Card and chip";
  const std::string session = std::string(kLoad) + kProgram + kVerify + kQuit;
  std::vector<row> rows;
  for (const std::string &p : kPrograms) {
    std::string img = image();
    std::map<std::string, std::string> files = {{flash_file(p), img}};

    row r = make_row(p, group, "no_card", "no card: an empty bus");
    r.env = {{"ALL03_CARD", "none"}};
    r.files = files;
    r.keys = kNotFound + session;
    r.shows = {"Programmer not found at base address=02e0!"};
    r.chip = NO_CHIP;
    rows.push_back(r);

    r = make_row(p, group, "card_at_300",
                 "the card at 300, the program at 2e0");
    r.env = {{"ALL03_CARD_BASE", "300"}};
    r.files = files;
    r.keys = kNotFound + session;
    r.shows = {"Programmer not found at base address=02e0!"};
    rows.push_back(r);

    r = make_row(p, group, "card_at_300_b300", "the card at 300, -b300");
    r.args = {"-b300"};
    r.env = {{"ALL03_CARD_BASE", "300"}};
    r.files = files;
    r.keys = session;
    r.shows = {"Errors: 0\n"};
    r.hides = {"not found"};
    r.chip = CHIP_PROGRAMMED;
    r.chip_image = img;
    rows.push_back(r);

    r = make_row(p, group, "empty_socket", "an empty socket");
    r.env = {{"ALL03_CHIP", "none"}};
    r.files = files;
    r.keys = session;
    r.shows = {"Errors: "};
    r.chip = NO_CHIP;
    rows.push_back(r);
  }
  // The wrong chip takes the programming voltage on a pin that is not its
  // own: the card reports the harm, and the programs have no way to know.
  const struct {
    const char *program, *chip, *name;
  } wrong[] = {{"avrprog", "at89c52", "wrong_chip_at89c52"},
               {"mcsprog", "at90s8515", "wrong_chip_at90s8515"},
               {"mcsprog", "at89c52-5v", "wrong_chip_at89c52_5v"}};
  for (const auto &w : wrong) {
    row r = make_row(w.program, group, w.name,
                     std::string("the wrong chip: ") + w.chip);
    r.env = {{"ALL03_CHIP", w.chip}};
    r.files = {{flash_file(w.program), image()}};
    r.keys = std::string("s\r\r") + session;
    r.harms_chip = true;
    r.chip = CHIP_FREE;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace scenario
