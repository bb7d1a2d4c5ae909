#include "tests/util/port_trace.h"

#include <sstream>

namespace port_trace {

std::vector<access> parse(const std::string &text) {
  std::vector<access> out;
  std::istringstream in(text);
  std::string dir;
  unsigned port, value;
  while (in >> dir >> std::hex >> port >> value)
    out.push_back({dir == "out", (uint16_t)port, (uint8_t)value});
  return out;
}

std::vector<reg> regs(const std::vector<access> &accesses) {
  std::vector<reg> out;
  for (size_t i = 0; i + 1 < accesses.size(); ++i) {
    const access &a = accesses[i], &b = accesses[i + 1];
    if (a.out && b.port == a.port + 2) {
      out.push_back({b.out, a.value, b.value});
      ++i;
    }
  }
  return out;
}

std::vector<reg> writes_at(const std::string &text, unsigned base) {
  std::vector<access> card;
  for (const access &a : parse(text))
    if (a.port == base || a.port == base + 2)
      card.push_back(a);
  std::vector<reg> out;
  for (const reg &r : regs(card))
    if (r.write)
      out.push_back(r);
  return out;
}

}  // namespace port_trace
