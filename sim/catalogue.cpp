// The catalogue reads the models' own tables: a chip is added to the
// virtual card by a row in its model.
#include "sim/catalogue.h"

#include <stdio.h>
#include <string.h>

#include "sim/at89c5x.h"
#include "sim/at90s8515.h"
#include "sim/chip_model.h"

namespace sim {
namespace {

const char kEmptySocket[] = "none";

const chip_model *const kModels[] = {&at90s8515_model, &at89c5x_model};

// The model that has a chip of that name, or null.
const chip_model *model_of(const char *name) {
  for (const chip_model *m : kModels)
    for (int i = 0; const chip_name *c = m->chip(i); i++)
      if (strcmp(c->name, name) == 0)
        return m;
  return nullptr;
}

}  // namespace

bool chip_known(const char *name) {
  return strcmp(name, kEmptySocket) == 0 || model_of(name) != nullptr;
}

void chip_names(char *names, size_t size) {
  snprintf(names, size, "%s", kEmptySocket);
  for (const chip_model *m : kModels)
    for (int i = 0; const chip_name *c = m->chip(i); i++) {
      strncat(names, ", ", size - strlen(names) - 1);
      strncat(names, c->name, size - strlen(names) - 1);
    }
}

const char *default_chip(const char *program) {
  for (const chip_model *m : kModels)
    for (int i = 0; const chip_name *c = m->chip(i); i++)
      if (c->program && strcmp(c->program, program) == 0)
        return c->name;
  return kEmptySocket;
}

unsigned chip_flash_bytes(const char *name) {
  for (const chip_model *m : kModels)
    for (int i = 0; const chip_name *c = m->chip(i); i++)
      if (strcmp(c->name, name) == 0)
        return m->flash_bytes(i);
  return 0;
}

bool make_chip(const char *name, const char *state_file, socket_device **chip,
               char *error, size_t size) {
  *chip = nullptr;
  if (strcmp(name, kEmptySocket) == 0)
    return true;
  const chip_model *m = model_of(name);
  if (!m) {
    snprintf(error, size, "ALL03_CHIP=%s: no such chip", name);
    return false;
  }
  *chip = m->make(name, state_file, error, size);
  return *chip != nullptr;
}

}  // namespace sim
