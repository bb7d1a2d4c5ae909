// Image files of any size and content loaded into each image the programs
// have (avrprog's flash and EEPROM, mcsprog's flash at the three ranges of
// its 16 KB image), then saved again. A raw load gives the file's first
// bytes, the fill byte after them up to the image size and nothing beyond
// it; a records file (its first line that is not blank starts as a record)
// is refused with the image blank or sets no more bytes than it counts,
// and nothing beyond the image; a save gives a file of exactly the image,
// or, onto a file that held records, records that load to exactly the
// image, and no other file.
#include "support/buffer_files.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "support/hex_records.h"
#include "tests/fake/fake_platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/sandbox.h"

namespace {

struct image_case {
  unsigned buffer;  // the size of the program's image
  unsigned len;     // what the load and the save are given
};

const image_case cases[] = {
    {8192, 8192},    // avrprog flash
    {512, 512},      // avrprog EEPROM
    {16384, 4096},   // mcsprog AT89C51
    {16384, 8192},   // mcsprog AT89C52
    {16384, 12288},  // mcsprog AT89C55
};

const char PROMPT[] = "ENTER FILE NAME:  ";
const int FILL = 0xFF;
const unsigned GUARD = 64;  // bytes watched on either side of the image

// Every byte around and beyond the image keeps a value of its own.
uint8_t guard_byte(size_t i) { return (uint8_t)(i * 7 + 3); }

// The last line the transfer printed: "Readed %d bytes of data".
std::string count_line(const std::string &out, const char *verb) {
  size_t at = out.rfind(verb);
  if (at == std::string::npos)
    return std::string();
  return out.substr(at, out.find('\n', at) - at);
}

int format_of(const std::string &file) {
  size_t head = file.size() < HEX_HEAD ? file.size() : HEX_HEAD;
  unsigned text;
  return hex_format_of((const uint8_t *)file.data(), (unsigned)head, &text);
}

void load_and_save(const image_case &c, const std::string &file) {
  size_t total = GUARD + c.buffer + GUARD;
  std::unique_ptr<uint8_t[]> mem(new uint8_t[total]);
  for (size_t i = 0; i < total; i++)
    mem[i] = guard_byte(i);
  uint8_t *image = mem.get() + GUARD;
  char name[NAME_SIZE];
  set_file_name(name, "image.bin");

  std::string out;
  fake::reset();
  fake::set_keys("\r");
  {
    fuzz::captured_stdout capture;
    FUZZ_CHECK(fake::run([&] {
                 read_file_to_buf(PROMPT, name, image, c.len, FILL, 0);
               }) == -1);
    out = capture.text();
  }
  if (format_of(file) != HEX_NONE) {
    // Records: refused with the image blank, or as many bytes set as the
    // count says at most (a record may give a byte equal to the fill).
    size_t set = 0;
    for (size_t i = 0; i < c.len; i++)
      set += image[i] != FILL;
    if (out.find("Error in ") != std::string::npos) {
      FUZZ_CHECK(set == 0);
      FUZZ_CHECK(count_line(out, "Readed").empty());
    } else {
      std::string line = count_line(out, "Readed ");
      FUZZ_CHECK(!line.empty());
      unsigned long n = strtoul(line.c_str() + 7, nullptr, 10);
      FUZZ_CHECK(n <= c.len && set <= n);
    }
  } else {
    size_t got = file.size() < c.len ? file.size() : c.len;
    FUZZ_CHECK(count_line(out, "Readed") ==
               "Readed " + std::to_string(got) + " bytes of data");
    FUZZ_CHECK(out.find("Error") == std::string::npos);
    FUZZ_CHECK(memcmp(image, file.data(), got) == 0);
    for (size_t i = got; i < c.len; i++)
      FUZZ_CHECK(image[i] == FILL);
  }
  for (size_t i = 0; i < total; i++)
    if (i < GUARD || i >= GUARD + c.len)
      FUZZ_CHECK_SAYS(mem[i] == guard_byte(i),
                      "byte " + std::to_string((long)i - (long)GUARD));
  FUZZ_CHECK(strcmp(name, "image.bin") == 0);

  // The last case's save, when there was one, is the file saved onto.
  bool records = false;
  for (const auto &f : fuzz::sandbox_files())
    records |= f.first == "saved.bin" &&
               format_of(fuzz::sandbox_get("saved.bin")) != HEX_NONE;
  set_file_name(name, "saved.bin");
  fake::set_keys("\r");
  {
    fuzz::captured_stdout capture;
    FUZZ_CHECK(fake::run([&] {
                 write_buf_to_file(PROMPT, name, image, c.len);
               }) == -1);
    out = capture.text();
  }
  FUZZ_CHECK(count_line(out, "Writed") ==
             "Writed " + std::to_string(c.len) + " bytes of data");
  std::string saved = fuzz::sandbox_get("saved.bin");
  if (records) {
    std::unique_ptr<uint8_t[]> back(new uint8_t[c.len]);
    fake::set_keys("\r");
    {
      fuzz::captured_stdout capture;
      FUZZ_CHECK(fake::run([&] {
                   read_file_to_buf(PROMPT, name, back.get(), c.len, FILL, 0);
                 }) == -1);
      out = capture.text();
    }
    FUZZ_CHECK(count_line(out, "Readed") ==
               "Readed " + std::to_string(c.len) + " bytes of data");
    FUZZ_CHECK(memcmp(back.get(), image, c.len) == 0);
  } else {
    FUZZ_CHECK(saved.size() == c.len);
    FUZZ_CHECK(memcmp(saved.data(), image, c.len) == 0);
  }
  // The save's new file was put in the old one's place: none is left.
  for (const auto &f : fuzz::sandbox_files())
    FUZZ_CHECK_SAYS(f.first == "image.bin" || f.first == "saved.bin", f.first);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::quiet_stdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string file((const char *)data, size);
  fuzz::sandbox_empty();
  fuzz::sandbox_put("image.bin", file);
  for (const image_case &c : cases)
    load_and_save(c, file);
  return 0;
}
