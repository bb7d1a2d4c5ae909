// What a port trace says of the card's socket: the card's write-only
// registers rebuilt from the register writes (an id-port write, then a
// data-port write) at every base the program wrote to, whether each was
// left idle, and which pins ever had a Vhh switch closed. The trace is
// read as it comes, a piece at a time: a programming session's trace has
// millions of lines, and none of them needs to be kept.
#ifndef TESTS_SCENARIOS_SOCKET_STATE_H
#define TESTS_SCENARIOS_SOCKET_STATE_H

#include <map>
#include <set>
#include <string>
#include <utility>

namespace scenario {

struct socket_state {
  size_t lines = 0;  // port accesses
  // The first line that is no whole port access; empty when all are.
  std::string broken_line;
  std::set<unsigned> bases;  // where registers were written
  // The first register of a base not at its idle value at the end, as
  // "02e0: f3=01"; empty when every base was left idle.
  std::string live;
  // Socket pins whose Vhh or Vhh-c switch was ever closed; 0 stands for a
  // bit of register 0xF6, which switches no pin.
  std::set<int> vhh_pins;
  // The last writes are init_h's last two: the LED register, then the Vcc
  // level for 0 V.
  bool ends_in_idle_writes = false;
};

class socket_reader {
 public:
  void feed(const char *data, size_t size);
  // vcc_zero: the Vcc level code that init_h writes for 0 V in the build
  // that made the trace.
  socket_state result(int vcc_zero) const;

 private:
  struct access {
    bool out;
    unsigned port, value;
  };
  void take(const std::string &line);

  socket_state s_;
  std::string partial_;
  bool have_pending_ = false, last_out_ = false;
  access pending_ = {};
  std::map<unsigned, std::map<int, unsigned>> regs_;
  std::pair<int, unsigned> last_writes_[2] = {{-1, 0}, {-1, 0}};
};

// A whole trace at once.
socket_state read_socket(const std::string &trace, int vcc_zero);

}  // namespace scenario

#endif
