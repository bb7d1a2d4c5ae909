// The emulated DOS machine's loader on any file as an .EXE: refused with a
// message, or loaded into the program's memory block below 640 KB, as DOS
// would, without running anything.
#include <string.h>
#include <unicorn/unicorn.h>

#include <string>
#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "tools/dosmachine/board/board.h"

namespace {

const uint32_t MEMORY_SIZE = 0x110000;  // as the machine maps it
const uint16_t MEMORY_TOP = 0xA000;
const uint8_t UNTOUCHED = 0xF4;  // HLT

dosm::machine g_machine;
std::vector<uint8_t> g_blank(MEMORY_SIZE, UNTOUCHED);

uint16_t word_at(const uint8_t *d, size_t at) {
  return (uint16_t)(d[at] | d[at + 1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &g_machine.uc) != UC_ERR_OK ||
      uc_mem_map(g_machine.uc, 0, MEMORY_SIZE, UC_PROT_ALL) != UC_ERR_OK)
    abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  dosm::machine &m = g_machine;
  m.at = dosm::layout{};
  FUZZ_CHECK(uc_mem_write(m.uc, 0, g_blank.data(), MEMORY_SIZE) == UC_ERR_OK);
  std::string file((const char *)data, size);
  std::string error;
  bool ok =
      dosm::load_exe_image(m, file, "C:/AVRPROG.EXE", {"-s", "a.bin"}, &error);
  if (!ok) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(error.empty());
  FUZZ_CHECK(size >= 28 && word_at(data, 0) == 0x5A4D);
  // The load module, the file after its header, lies in the block, which
  // ends below 640 KB.
  uint32_t header = word_at(data, 8) * 16u;
  uint32_t pages = word_at(data, 4), last = word_at(data, 2);
  uint32_t file_size = last ? (pages - 1) * 512 + last : pages * 512;
  FUZZ_CHECK(file_size <= size && header <= file_size);
  uint32_t image = file_size - header;
  FUZZ_CHECK(m.at.load_seg == m.at.psp_seg + 0x10);
  FUZZ_CHECK(m.at.block_paras >= 0x10 + (image + 15) / 16);
  FUZZ_CHECK(m.at.psp_seg + m.at.block_paras <= MEMORY_TOP);
  // Without relocations the module is the file's bytes unchanged.
  if (word_at(data, 6) == 0 && image > 0) {
    std::vector<uint8_t> loaded(image);
    FUZZ_CHECK(uc_mem_read(m.uc, dosm::linear(m.at.load_seg, 0), loaded.data(),
                           image) == UC_ERR_OK);
    FUZZ_CHECK(memcmp(loaded.data(), data + header, image) == 0);
  }
  return 0;
}
