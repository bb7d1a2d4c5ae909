// mcsprog as the platform and its start-up are handed it: its name, idle
// routine and card ports; its command line, examined from the last
// argument to the first so that the leftmost occurrence of a setting wins;
// its usage text, start state, menu and error lines.
#include "all03/all03.h"
#include "frame/program_start.h"
#include "mcsprog/mcsprog.h"
#include "platform/platform.h"

const struct plat_program mcsprog_platform = {"mcsprog", init_h, card_ports};

static const struct option_rule rules[] = {
    {{"-l", "-L"}, set_pulse_10ms, NO_MARK},
    {{"-s", "-S"}, 0, SKIP_SPEED_TEST},
    {{"-51", 0}, set_model_51, NO_MARK},
    {{"-52", 0}, set_model_52, NO_MARK},
    {{"-55", 0}, set_model_55, NO_MARK},
    {{"-5v", "-5V"}, set_vpp_5v, NO_MARK},
    {{"-12v", "-12V"}, set_vpp_12v, NO_MARK},
    {{"-h", "-H"}, 0, HELP},
};

// Three "!" end mcsprog's start-up errors, as they end the timing refusal
// of its chip commands; avrprog's end in one. Each program keeps the lines
// its users know. So does the usage text: "option" without avrprog's
// colon, and no comma before -55.
const struct program mcsprog = {
    .reset_state = reset_state,
    .usage =
        "use: mcsprog [<option>] [<file_name>]\n"
        "option\n"
        " -L, -l        enable 10ms programming pulse (default 100us)\n"
        " -s, -S        skip processor speed test\n"
        " -51, -52 -55  set microcontroller type\n"
        " -5v, -5V      set programming voltage to 5V\n"
        " -12v, -12V    set programming voltage to 12V\n"
        " -h, -H        display this screen\n"
        " -bxxx, -Bxxx  set all03 base address\n",
    .rules = rules,
    .rule_count = sizeof rules / sizeof rules[0],
    .file_name = flash_file_name,
    .timing_error = "\n\b* ALL03 Error - Timing not OK!!!\n",
    .not_found =
        "\n\b* ALL03 Error - Programmer not found at base address=%04x!!!\n",
    .menu_loop = menu_loop,
};

void display_help(void) { display_usage(&mcsprog); }
