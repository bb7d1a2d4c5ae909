// DOS names on the host's folder. DOS keeps names upper case in 8.3 form
// and finds them whatever the case they are given in; the host's entries
// are matched the same way, so that a file the tests put there in lower
// case is found, and a name DOS makes is made upper case. A host entry
// that is no 8.3 name is not seen. Of several entries that fold to one
// DOS name (flash90.bin, FLASH90.BIN) the least in byte order is the one
// DOS sees, bound to the name for the run (store.cpp). And a file's DOS
// attributes, which its host mode keeps.
#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <vector>

#include "platform/dos/dos_services.h"
#include "tools/dosmachine/drive/drive.h"

namespace dosm {

namespace {

const char *const kDevices[] = {"CON",  "NUL",  "PRN",  "AUX",  "COM1", "COM2",
                                "COM3", "COM4", "LPT1", "LPT2", "LPT3"};

// Characters no DOS name holds: the wildcards, the separators and the
// signs of the command line.
const char kRefused[] = "*?\"+,;<=>[]|: ";

const size_t BASE_MAX = 8, EXTENSION_MAX = 3;

// One name as DOS's parsing keeps it, or false.
bool fold(const std::string &raw, std::string *out) {
  std::string base, extension;
  bool dot = false;
  for (unsigned char c : raw) {
    if (c < 0x20 || strchr(kRefused, c))
      return false;
    if (c == '.') {
      if (dot)
        return false;  // a second dot
      dot = true;
      continue;
    }
    c = (unsigned char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::string &part = dot ? extension : base;
    if (part.size() < (dot ? EXTENSION_MAX : BASE_MAX))
      part += (char)c;
  }
  if (base.empty())
    return false;
  *out = extension.empty() ? base : base + "." + extension;
  return true;
}

bool is_device(const std::string &name, name_kind *kind) {
  std::string base = name.substr(0, name.find('.'));
  for (const char *d : kDevices)
    if (base == d) {
      *kind = base == "CON" ? NAME_CONSOLE : NAME_NULL;
      return true;
    }
  return false;
}

// DOS's attributes that a host file's mode keeps (as Samba keeps them):
// read-only where its owner may not write it, hidden and system as the
// other's and the group's execute bits.
struct kept_attribute {
  uint16_t attribute;
  mode_t mode_bit;
  bool when_clear;  // the attribute is set where the bit is clear
};

const kept_attribute kKeptAttributes[] = {
    {DOS_ATTR_READ_ONLY, S_IWUSR, true},
    {DOS_ATTR_HIDDEN, S_IXOTH, false},
    {DOS_ATTR_SYSTEM, S_IXGRP, false},
};

// A file always has the archive bit.
uint16_t mode_attributes(mode_t mode) {
  if (S_ISDIR(mode))
    return DOS_ATTR_DIRECTORY;
  uint16_t a = DOS_ATTR_ARCHIVE;
  for (const kept_attribute &k : kKeptAttributes)
    if (((mode & k.mode_bit) != 0) != k.when_clear)
      a |= k.attribute;
  return a;
}

}  // namespace

bool fold_dos_name(const std::string &raw, std::string *out) {
  return fold(raw, out);
}

std::string host_entry(const std::string &dir, const std::string &name) {
  std::string found;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..") &&
          strcasecmp(e->d_name, name.c_str()) == 0 &&
          (found.empty() || strcmp(e->d_name, found.c_str()) < 0))
        found = e->d_name;
    }
    closedir(d);
  }
  if (found.empty())
    note_unseen_name(dir, name);
  return found;
}

uint16_t parse_dos_name(const std::string &name, dos_name *out) {
  std::string rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    if ((rest[0] | 0x20) != 'c')
      return DOS_ERR_PATH;
    rest = rest.substr(2);
  }
  std::vector<std::string> parts;
  size_t at = 0;
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/'))
    at = 1;
  for (;;) {
    size_t end = rest.find_first_of("\\/", at);
    std::string part =
        rest.substr(at, end == std::string::npos ? end : end - at);
    if (part == "..") {
      if (parts.empty())
        return DOS_ERR_PATH;
      parts.pop_back();
    } else if (part != ".") {
      std::string folded;
      if (!fold(part, &folded))
        return DOS_ERR_PATH;
      parts.push_back(folded);
    }
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
  if (parts.empty())
    return DOS_ERR_PATH;
  name_kind device;
  if (is_device(parts.back(), &device)) {
    out->kind = device;
    out->host.clear();
    return 0;
  }
  std::string dir = ".";
  for (size_t i = 0; i + 1 < parts.size(); i++) {
    std::string entry = host_entry(dir, parts[i]);
    struct stat st;
    if (entry.empty() || stat((dir + "/" + entry).c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
      return DOS_ERR_PATH;
    dir += "/" + entry;
  }
  out->key = name_key(dir, parts.back());
  out->kind = drive_lookup(dir, parts.back(), &out->host);
  return 0;
}

mode_t attributes_mode(mode_t mode, uint16_t attributes) {
  mode &= 07777;
  for (const kept_attribute &k : kKeptAttributes) {
    mode &= ~k.mode_bit;
    if (((attributes & k.attribute) != 0) != k.when_clear)
      mode |= k.mode_bit;
  }
  return mode;
}

uint16_t dos_attributes(const dos_name &n) {
  struct stat st;
  return drive_stat(n, &st) ? mode_attributes(st.st_mode) : 0;
}

bool set_dos_attributes(const dos_name &n, uint16_t attributes) {
  struct stat st;
  return drive_stat(n, &st) &&
         drive_chmod(n, attributes_mode(st.st_mode, attributes));
}

}  // namespace dosm
