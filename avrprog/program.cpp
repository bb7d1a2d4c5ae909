// avrprog as the platform and its start-up are handed it: its name, idle
// routine and card ports; its command line, examined from the last
// argument to the first so that the leftmost occurrence of an option wins;
// its usage text, start state, menu and error lines.
#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "frame/program_start.h"
#include "platform/platform.h"

const struct plat_program avrprog_platform = {"avrprog", init_h, card_ports};

static const struct option_rule rules[] = {
    {{"-s", "-S"}, 0, SKIP_SPEED_TEST},
    {{"-h", "-H"}, 0, HELP},
};

// avrprog's start-up errors end in one "!", mcsprog's in three: each
// program keeps the lines its users know.
const struct program avrprog = {
    .reset_state = reset_state,
    .usage =
        "use: avrprog [<option>] [<file_name>]\n"
        "option:\n"
        " -s, -S        skip processor speed test\n"
        " -h, -H        display this screen\n"
        " -bxxx, -Bxxx  set all03 base address\n",
    .rules = rules,
    .rule_count = sizeof rules / sizeof rules[0],
    .file_name = flash_file_name,
    .timing_error = "\n\b* ALL03 Error - Timing not OK!\n",
    .not_found =
        "\n\b* ALL03 Error - Programmer not found at base address=%04x!\n",
    .menu_loop = menu_loop,
};

void display_help(void) { display_usage(&avrprog); }
