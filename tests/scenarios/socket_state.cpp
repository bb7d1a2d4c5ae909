#include "tests/scenarios/socket_state.h"

#include <stdio.h>
#include <string.h>

#include "all03/all03.h"

namespace scenario {

namespace {

// The registers that switch something onto a socket pin, by first id and
// count; all of them are 0 when the socket is idle.
const struct {
  int first, count;
} kSwitches[] = {
    {ID_TTL, 5},    {ID_VOP_EN, 5},   {ID_VCC_EN, 2}, {ID_OTHER_EN, 1},
    {ID_VHH_EN, 5}, {ID_VHH_EN_C, 2}, {ID_F7, 1},
};

// Vhh-c switches: pins 28 to 32 in bits 7 down to 3 of id 0xF5.
const int kVhhCFirstPin = 28, kVhhCFirstBit = 7, kVhhCPins = 5;

void note_vhh(int id, unsigned value, std::set<int> *pins) {
  for (int b = 0; b < 8; b++) {
    if (!(value & (1u << b)))
      continue;
    if (id >= ID_VHH_EN && id < ID_VHH_EN + 5)
      pins->insert((id - ID_VHH_EN) * 8 + b + 1);
    else if (id == ID_VHH_EN_C && b > kVhhCFirstBit - kVhhCPins)
      pins->insert(kVhhCFirstPin + kVhhCFirstBit - b);
    else if (id == ID_VHH_EN_C || id == ID_VHH_EN_C + 1)
      pins->insert(0);
  }
}

}  // namespace

void socket_reader::feed(const char *data, size_t size) {
  const char *end = data + size;
  while (data < end) {
    const char *nl = (const char *)memchr(data, '\n', (size_t)(end - data));
    if (!nl) {
      partial_.append(data, (size_t)(end - data));
      return;
    }
    partial_.append(data, (size_t)(nl - data));
    take(partial_);
    partial_.clear();
    data = nl + 1;
  }
}

// "out 02e0 e5" or "in 02e2 ff", the whole line and nothing more. A
// register write is an id-port write followed by a write to the data port
// two above it.
void socket_reader::take(const std::string &line) {
  if (!s_.broken_line.empty())
    return;
  char dir[4];
  int used = -1;
  access a;
  if (sscanf(line.c_str(), "%3s %4x %2x%n", dir, &a.port, &a.value, &used) !=
          3 ||
      used != (int)line.size() || line.size() != strlen(dir) + 8 ||
      (strcmp(dir, "out") != 0 && strcmp(dir, "in") != 0)) {
    s_.broken_line = line.empty() ? "(an empty line)" : line;
    return;
  }
  a.out = strcmp(dir, "out") == 0;
  s_.lines++;
  last_out_ = a.out;
  if (have_pending_ && pending_.out && a.port == pending_.port + 2) {
    have_pending_ = false;
    if (!a.out)
      return;
    int id = (int)pending_.value;
    regs_[pending_.port][id] = a.value;
    last_writes_[0] = last_writes_[1];
    last_writes_[1] = {id, a.value};
    s_.bases.insert(pending_.port);
    note_vhh(id, a.value, &s_.vhh_pins);
    return;
  }
  pending_ = a;
  have_pending_ = true;
}

socket_state socket_reader::result(int vcc_zero) const {
  socket_state s = s_;
  if (!partial_.empty() && s.broken_line.empty())
    s.broken_line = partial_ + " (no line end)";
  char what[64];
  for (const auto &base : regs_) {
    const std::map<int, unsigned> &r = base.second;
    auto check = [&](int id, unsigned idle) {
      auto v = r.find(id);
      if (!s.live.empty() || (v != r.end() && v->second == idle))
        return;
      if (v == r.end())
        snprintf(what, sizeof what, "%04x: %02x never written", base.first, id);
      else
        snprintf(what, sizeof what, "%04x: %02x=%02x", base.first, id,
                 v->second);
      s.live = what;
    };
    for (const auto &sw : kSwitches)
      for (int id = sw.first; id < sw.first + sw.count; id++)
        check(id, 0);
    check(ID_VCC, (unsigned)vcc_zero);
  }
  s.ends_in_idle_writes =
      last_writes_[0] == std::make_pair((int)ID_F7, 0u) &&
      last_writes_[1] == std::make_pair((int)ID_VCC, (unsigned)vcc_zero) &&
      last_out_;
  return s;
}

socket_state read_socket(const std::string &trace, int vcc_zero) {
  socket_reader r;
  r.feed(trace.data(), trace.size());
  return r.result(vcc_zero);
}

}  // namespace scenario
