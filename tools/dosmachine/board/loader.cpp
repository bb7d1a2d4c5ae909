// Loads a DOS .EXE the way DOS does: environment block, PSP with the
// command tail, the load module after it, CS:IP and SS:SP from the MZ
// header plus the relocations applied. And tells which of our builds it
// is, for the supply level code the machine idles the socket with.
#include <fstream>
#include <sstream>

#include "platform/dos/dos_services.h"
#include "platform/dos32/image.h"
#include "tools/dosmachine/board/board.h"

namespace dosm {

namespace {

const uint16_t ENV_SEG = 0x0080;
const uint16_t PSP_SEG = 0x0100;

uint16_t word_at(const std::string &d, size_t at) {
  return (uint16_t)((uint8_t)d[at] | (uint8_t)d[at + 1] << 8);
}

uint32_t dword_at(const std::string &d, size_t at) {
  return word_at(d, at) | (uint32_t)word_at(d, at + 2) << 16;
}

// Our 32-bit build's .EXE (platform/dos32/stub.ld) is its real-mode
// start-up, code, data and stack in the load segment (SS 0), with the
// 32-bit program image right above the stack's top; the image's header
// (platform/dos32/image.h) gives the image's size, which is the rest of
// the load module. The 16-bit build's stack lies in its data segment.
program_build build_of(const std::string &d, uint32_t header, uint32_t image) {
  uint32_t ss = word_at(d, 14), sp = word_at(d, 16);
  uint32_t at = header + sp;
  if (ss != 0 || sp % 16 != 0 || sp + IMAGE_HEADER_SIZE > image)
    return BUILD_16BIT;
  return dword_at(d, at + IMAGE_FILE_SIZE) == image - sp ? BUILD_32BIT
                                                         : BUILD_16BIT;
}

void put(machine &m, uint32_t addr, const void *data, size_t size) {
  uc_mem_write(m.uc, addr, data, size);
}

void put16(machine &m, uint32_t addr, uint16_t v) {
  uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
  put(m, addr, b, 2);
}

std::string upper_base_name(const std::string &path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  for (char &c : name)
    c = (char)toupper((unsigned char)c);
  return name;
}

}  // namespace

bool load_exe(machine &m, const std::string &path,
              const std::vector<std::string> &args, std::string *error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *error = path + ": cannot be read";
    return false;
  }
  std::stringstream s;
  s << f.rdbuf();
  return load_exe_image(m, s.str(), path, args, error);
}

bool load_exe_image(machine &m, const std::string &d, const std::string &path,
                    const std::vector<std::string> &args, std::string *error) {
  if (d.size() < 28 || word_at(d, 0) != 0x5A4D) {
    *error = path + ": not a DOS .EXE file";
    return false;
  }
  uint32_t pages = word_at(d, 4), last = word_at(d, 2);
  uint32_t file_size = last ? (pages - 1) * 512 + last : pages * 512;
  uint32_t header = word_at(d, 8) * 16u;
  // DOS reads the relocation table from the file, wherever its offset puts
  // it: it must lie in the file.
  uint16_t relocations = word_at(d, 6), table = word_at(d, 24);
  if (file_size > d.size() || header > file_size ||
      table + 4u * relocations > d.size()) {
    *error = path + ": header does not match the file";
    return false;
  }
  uint32_t image = file_size - header;
  uint32_t min_alloc = word_at(d, 10) * 16u;

  m.at.env_seg = ENV_SEG;
  m.at.psp_seg = PSP_SEG;
  m.at.load_seg = PSP_SEG + PSP_PARAGRAPHS;
  if (linear(m.at.load_seg, 0) + image + min_alloc > linear(MEMORY_TOP, 0)) {
    *error = path + ": does not fit in 640 KB";
    return false;
  }
  put(m, linear(m.at.load_seg, 0), d.data() + header, image);
  // DOS gives as much as the header's maximum allocation asks, if it can.
  uint32_t wanted = PSP_PARAGRAPHS + (image + 15) / 16 + word_at(d, 12);
  uint32_t room = MEMORY_TOP - PSP_SEG;
  m.at.block_paras = (uint16_t)(wanted < room ? wanted : room);
  for (uint16_t i = 0; i < relocations; i++) {
    uint16_t off = word_at(d, table + 4u * i);
    uint16_t seg = word_at(d, table + 4u * i + 2);
    uint32_t at = linear((uint16_t)(m.at.load_seg + seg), off);
    uint8_t b[2];
    uc_mem_read(m.uc, at, b, 2);
    put16(m, at, (uint16_t)((b[0] | b[1] << 8) + m.at.load_seg));
  }
  m.at.ss = (uint16_t)(word_at(d, 14) + m.at.load_seg);
  m.at.sp = word_at(d, 16);
  m.at.ip = word_at(d, 20);
  m.at.cs = (uint16_t)(word_at(d, 22) + m.at.load_seg);
  m.at.build = build_of(d, header, image);

  // Environment: the strings, an empty one, a count of 1, the program path.
  std::string env = std::string("COMSPEC=C:\\COMMAND.COM") + '\0' +
                    "PATH=C:\\" + '\0' + '\0' + '\1' + '\0' + "C:\\" +
                    upper_base_name(path) + '\0';
  put(m, linear(ENV_SEG, 0), env.data(), env.size());

  // PSP: INT 20h at 0, the top of memory, the environment, the tail.
  uint8_t int20[2] = {0xCD, 0x20};
  put(m, linear(PSP_SEG, 0), int20, 2);
  put16(m, linear(PSP_SEG, 2), MEMORY_TOP);
  put16(m, linear(PSP_SEG, PSP_ENVIRONMENT), ENV_SEG);
  std::string tail;
  for (const std::string &a : args)
    tail += " " + a;
  if (tail.size() > 126) {
    *error = "the command line is longer than DOS takes (126 characters)";
    return false;
  }
  uint8_t n = (uint8_t)tail.size();
  put(m, linear(PSP_SEG, PSP_TAIL), &n, 1);
  tail += '\r';
  put(m, linear(PSP_SEG, PSP_TAIL + 1), tail.data(), tail.size());
  return true;
}

}  // namespace dosm
