// The host build's programs as most session tests start them: on the
// virtual card and clock, in a fresh folder, with env on top. The test
// binaries are told where the programs are (AVRPROG_BIN, MCSPROG_BIN).
#ifndef TESTS_UTIL_PROGRAMS_H
#define TESTS_UTIL_PROGRAMS_H

#include <map>
#include <string>
#include <vector>

#include "tests/util/session.h"

namespace programs {

using env_map = std::map<std::string, std::string>;

inline session::result run(const char *program,
                           const std::vector<std::string> &args,
                           const std::string &keys, const env_map &env) {
  return session::run_in_folder(program,
                                {.args = args, .keys = keys, .env = env})
      .r;
}

inline session::result avrprog(const std::vector<std::string> &args,
                               const std::string &keys,
                               const env_map &env = {}) {
  return run(AVRPROG_BIN, args, keys, env);
}

inline session::result mcsprog(const std::vector<std::string> &args,
                               const std::string &keys,
                               const env_map &env = {}) {
  return run(MCSPROG_BIN, args, keys, env);
}

}  // namespace programs

#endif
