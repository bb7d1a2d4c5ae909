#include "sim/virtual_chip.h"

namespace sim {

bool virtual_chip::keep_in(const char *state_file, char *error, size_t size) {
  memory_layout m = layout();
  if (!file_.open(state_file, m.file_as, (uint8_t *)m.at, m.size, error, size))
    return false;
  taken();
  return true;
}

void virtual_chip::say(event_kind kind, const char *rule, const char *fmt,
                       va_list ap) {
  chip_report(kind, name_, op_, rule, fmt, ap);
}

}  // namespace sim
