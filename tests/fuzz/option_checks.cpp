#include "tests/fuzz/option_checks.h"

#include <string.h>

#include <algorithm>
#include <string>

#include "all03/all03.h"
#include "support/buffer_files.h"
#include "tests/fake/fake_platform.h"

namespace fuzz {

namespace {

bool base_from_an_argument(const arguments &args, int base) {
  if (base == DEFAULT_BASE)
    return true;
  for (const std::string &a : args.pieces()) {
    uint16_t address;
    if (parse_base_option(a.c_str(), &address) == BASE_GIVEN && address == base)
      return true;
  }
  return false;
}

bool name_from_an_argument(const arguments &args, const char *name) {
  for (const std::string &a : args.pieces())
    if (a.compare(0, NAME_SIZE - 1, name) == 0)
      return true;
  return false;
}

}  // namespace

void check_common_options(const arguments &args, const run_options &opt,
                          const char *file_name, const char *default_name,
                          void (*display_help)(void)) {
  FUZZ_CHECK(fake::trace().empty());
  int base = get_base_address();
  FUZZ_CHECK(base >= 0 && base <= 0xFFFF);
  FUZZ_CHECK(base_from_an_argument(args, base));
  FUZZ_CHECK(terminated(file_name, NAME_SIZE));
  FUZZ_CHECK(strcmp(file_name, default_name) == 0 ||
             name_from_an_argument(args, file_name));
  FUZZ_CHECK(opt.skip_speed_test == 0 || opt.skip_speed_test == 1);
  FUZZ_CHECK(opt.help == 0 || opt.help == 1);
  if (opt.help)
    FUZZ_CHECK(fake::run(display_help) == 1);
}

void check_refusal(arguments &args, const run_options &opt,
                   const struct program *p) {
  int why = 0;
  const char *refused =
      refused_argument(args.argc(), args.argv(), p->rules, p->rule_count,
                       check_base_option, &why);
  if (opt.help) {
    FUZZ_CHECK(refused == nullptr);
    return;
  }
  if (!refused)
    return;
  std::string a = refused;
  FUZZ_CHECK(std::find(args.pieces().begin(), args.pieces().end(), a) !=
             args.pieces().end());
  uint16_t base;
  if (why == REFUSED_OPTION) {
    FUZZ_CHECK(parse_base_option(refused, &base) == BASE_REFUSED);
    FUZZ_CHECK(base < 0x100 || base > 0xFFFD);
    return;
  }
  bool odd_byte = false;
  for (char c : a)
    odd_byte |= (unsigned char)c < 32 || (unsigned char)c > 126;
  FUZZ_CHECK(why == REFUSED_NAME_CHAR
                 ? odd_byte
                 : why == REFUSED_NAME_LONG && a.size() > 79);
}

}  // namespace fuzz
