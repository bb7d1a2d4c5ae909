// What the programs show, as the tests expect it: each usage text, menu,
// editor screen and message written once. A screen starts after the clear
// that precedes it ("\33[2J", as session::screens() splits the output) and
// ends where the program waits for a key.
#ifndef TESTS_UTIL_SCREENS_H
#define TESTS_UTIL_SCREENS_H

#include <string>

namespace screens {

inline const std::string kClear = "\33[2J";

// Whether out ends with tail: how a command's last lines are checked.
inline bool ends_with(const std::string &out, const std::string &tail) {
  return out.size() >= tail.size() &&
         out.compare(out.size() - tail.size(), tail.size(), tail) == 0;
}

inline const std::string kPressEnter = "Press <ENTER>\n";

// --- avrprog --------------------------------------------------------------

inline const std::string kAvrUsage =
    "use: avrprog [<option>] [<file_name>]\n"
    "option:\n"
    " -s, -S        skip processor speed test\n"
    " -h, -H        display this screen\n"
    " -bxxx, -Bxxx  set all03 base address\n";

inline const std::string kAvrMenu =
    "------------------------------------------------\n"
    "-- ALL03 - AT90S8515 PROGRAMMING MODULE --------\n"
    "----------------------by Vuko - Ver 1.0---------\n"
    "\n"
    "    Menu:\n"
    "\n"
    "2 - Read flash file           4 - Read eeprom file\n"
    "3 - Save flash file           5 - Save eeprom file\n"
    "6 - Edit base address\n"
    "B - Blank check flash         Z - Blank check eeprom\n"
    "R - Read flash                O - Read eeprom\n"
    "P - Program flash             F - Program eeprom\n"
    "L - Read fuse & lock bits\n"
    "I - Write lock bits           X - Write fuse bits\n"
    "S - Read signature\n"
    "E - Erase\n"
    "K - Edit fuse and lock bits\n"
    "V - Verify flash              U - Verify eeprom\n"
    "Q - quit\n"
    "\n"
    "Enter command: ";

// Under the heading of every chip command, before it starts.
inline const std::string kAvrInsert =
    "\nInsert AT90S8515 and press <ENTER>\n\n";

// The start-up's report of a card that does not answer at base ("02e0").
inline std::string avr_not_found(const std::string &base) {
  return "\n\b* ALL03 Error - Programmer not found at base address=" + base +
         "!\n" + kPressEnter;
}

// A write that the chip never finished: what of "flash", "eeprom", "lock
// bits".
inline std::string avr_timeout(const std::string &what) {
  return "\b* ALL03 Error - Timeout in writing " + what + "!\n";
}

// The fuse and lock bits as the read command and the editor show them.
inline std::string avr_fuse_bits(int fstrt, int spien, int lock_bit_1,
                                 int lock_bit_2) {
  return "Fuse bits:\nFSTRT=      " + std::to_string(fstrt) +
         "\nSPIEN=      " + std::to_string(spien) +
         "\nLOCK BIT 1= " + std::to_string(lock_bit_1) +
         "\nLOCK BIT 2= " + std::to_string(lock_bit_2) + "\n";
}

inline std::string avr_fuse_editor(int fstrt, int spien, int lock_bit_1,
                                   int lock_bit_2) {
  return "*** EDIT LOCK BITS AND FUSES *\n\n" +
         avr_fuse_bits(fstrt, spien, lock_bit_1, lock_bit_2) +
         "\nA) FSTRT <-     0     B) FSTRT <-     1\n"
         "C) SPIEN <-     0     D) SPIEN <-     1\n"
         "E) LOCK BIT1 <- 0     F) LOCK BIT1 <- 1\n"
         "G) LOCK BIT2 <- 0     H) LOCK BIT2 <- 1\n"
         "\nQ) QUIT\n\nEnter command: ";
}

// --- mcsprog --------------------------------------------------------------

inline const std::string kMcsUsage =
    "use: mcsprog [<option>] [<file_name>]\n"
    "option\n"
    " -L, -l        enable 10ms programming pulse (default 100us)\n"
    " -s, -S        skip processor speed test\n"
    " -51, -52 -55  set microcontroller type\n"
    " -5v, -5V      set programming voltage to 5V\n"
    " -12v, -12V    set programming voltage to 12V\n"
    " -h, -H        display this screen\n"
    " -bxxx, -Bxxx  set all03 base address\n";

// The model (1, 2 or 5), the programming voltage and the pulse ("100us",
// "10ms"), as the menu and the settings screen show them.
inline std::string mcs_settings_line(int model, int vpp, const char *pulse) {
  return "Model: 89C5" + std::to_string(model) +
         "  Programming voltage (Vpp): " + std::to_string(vpp) +
         "V  Programming pulse (Tp): " + pulse + "\n";
}

inline std::string mcs_menu(int model = 2, int vpp = 12,
                            const char *pulse = "100us") {
  return "------------------------------------------\n"
         "-- ALL03 - AT89C5x PROGRAMMING MODULE ----\n"
         "---------------------V 1.0----by Vuko-----\n"
         "\n" +
         mcs_settings_line(model, vpp, pulse) +
         "\n"
         "    Menu:\n"
         "2 - Read file\n"
         "3 - Save file\n"
         "6 - Edit base address\n"
         "B - Blank check\n"
         "R - Read flash\n"
         "P - Program flash\n"
         "I - Write lock bits\n"
         "S - Read signature\n"
         "E - Erase\n"
         "K - Edit lock bits\n"
         "V - Verify flash\n"
         "T - Change model\n"
         "\n"
         "Q - Quit\n"
         "\n"
         "Enter command: ";
}

// The settings screen (menu key T).
inline std::string mcs_settings(int model, int vpp, const char *pulse) {
  return "*** EDIT MODEL -  Vpp - Tp ***\n\n" +
         mcs_settings_line(model, vpp, pulse) +
         "\n"
         "A) 89C51     B) 89C52    C) 89C55\n"
         "D) Vpp=5V    E) Vpp=12V\n"
         "F) Tp=100us  G) Tp=10ms\n"
         "\n"
         "Q) QUIT\n"
         "\n"
         "Enter command: ";
}

// The lock-bit editor (menu key K) with the three wishes, 1 unprogrammed.
inline std::string mcs_lock_editor(int lock_bit_1, int lock_bit_2,
                                   int lock_bit_3) {
  return "*** EDIT LOCK BITS ***\n\nLock bits:\n\nLOCK BIT 1= " +
         std::to_string(lock_bit_1) +
         "\nLOCK BIT 2= " + std::to_string(lock_bit_2) +
         "\nLOCK BIT 3= " + std::to_string(lock_bit_3) +
         "\n\n"
         "A) LOCK BIT 1 <- 0     B) LOCK BIT 1 <- 1\n"
         "C) LOCK BIT 2 <- 0     D) LOCK BIT 2 <- 1\n"
         "E) LOCK BIT 3 <- 0     F) LOCK BIT 3 <- 1\n"
         "\nQ) QUIT\n\nEnter command: ";
}

// Under the heading of every chip command, before it starts.
inline const std::string kMcsInsert = "Insert AT89C5x and press <ENTER>\n";

// A writing command refused: the speed test was skipped or failed.
inline const std::string kMcsTimingError =
    "\n\b* ALL03 Error - Timing not OK!!!\n";

// --- Both programs --------------------------------------------------------

// The base-address editor (menu key 6) at base ("02e0"): its heading and
// the whole screen.
inline std::string base_editor_head(const std::string &base) {
  return "**** EDIT BASE ADDRESS ****\n\nBASE ADDRESS: " + base;
}
inline std::string base_editor(const std::string &base) {
  return base_editor_head(base) +
         "\n\n\n"
         "0) 0200   1) 0210   2) 0220   3) 0230   \n"
         "4) 0240   5) 0250   6) 0260   7) 0270   \n"
         "8) 0280   9) 0290   A) 02a0   B) 02b0   \n"
         "C) 02c0   D) 02d0   E) 02e0   F) 02f0   "
         "\n\nQ) Quit\n\nEnter command: ";
}

// A card that does not answer at base ("0200"): the base-address editor's
// report, and mcsprog's at start-up.
inline std::string not_found(const std::string &base) {
  return "\n\b* ALL03 Error - Programmer not found at base address=" + base +
         "!!!\n";
}

inline const std::string kDumpHeading = "Dump ALL03 registers...\n";

// The three signature bytes as "1e 93 01".
inline std::string signature_lines(const std::string &bytes) {
  return "Signature[0]=" + bytes.substr(0, 2) +
         "\nSignature[1]=" + bytes.substr(3, 2) +
         "\nSignature[2]=" + bytes.substr(6, 2) + "\n";
}

// The hidden timing test (menu key {): its heading, and the screen with its
// figures up to its OK.
inline const std::string kTimingTestHeading = "*** TIMING TEST 30000 ms ***";
inline std::string timing_test(const std::string &start, const std::string &end,
                               const std::string &elapsed,
                               const std::string &error) {
  return kTimingTestHeading +
         "\n\n"
         "> START CHRONO and press <ENTER>!\n"
         "* TESTING...\n"
         "* Start:   " +
         start + "s\n* End:     " + end + "s\n* Elapsed: " + elapsed +
         "s\n* Error:   " + error +
         "%\n"
         "> STOP CHRONO!\n"
         "OK\n";
}

// The headings of the image file commands.
inline const std::string kReadFlashFile =
    "*** READ FILE TO FLASH BUFFER ***\n\n";
inline const std::string kWriteFlashFile =
    "*** WRITE FLASH BUFFER TO FILE ***\n\n";
inline const std::string kReadEepromFile =
    "*** READ FILE TO EEPROM BUFFER ***\n\n";
inline const std::string kWriteEepromFile =
    "*** WRITE EEPROM BUFFER TO FILE ***\n\n";

}  // namespace screens

#endif
