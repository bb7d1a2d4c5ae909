// What a scenario's run shows against what the scenario expects: each
// thing that did not hold, and the few words of the report's row.
#ifndef TESTS_SCENARIOS_JUDGE_H
#define TESTS_SCENARIOS_JUDGE_H

#include <string>
#include <vector>

#include "tests/scenarios/scenario.h"
#include "tests/scenarios/scenario_run.h"

namespace scenario {

struct verdict {
  std::vector<std::string> faults;  // empty when everything held
  std::string happened;             // how it ended and what it showed
  std::string socket;               // idle or not, where 12 V went
  std::string lost;                 // "nothing", or what was lost
};

verdict judge(const row &r, const outcome &o);

// A signal's name, "SIGTERM".
std::string signal_name(int sig);

}  // namespace scenario

#endif
