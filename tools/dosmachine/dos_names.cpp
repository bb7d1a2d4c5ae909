// DOS names on the host's folder. DOS keeps names upper case in 8.3 form
// and finds them whatever the case they are given in; the host's entries
// are matched the same way, so that a file the tests put there in lower
// case is found, and a name DOS makes is made upper case. A host entry
// that is no 8.3 name is not seen.
#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <vector>

#include "tools/dosmachine/dos_files.h"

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

// The entry of the host folder dir that DOS's name names, or "".
std::string find_entry(const std::string &dir, const std::string &name) {
  std::string found;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string folded;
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

bool is_device(const std::string &name, name_kind *kind) {
  std::string base = name.substr(0, name.find('.'));
  for (const char *d : kDevices)
    if (base == d) {
      *kind = base == "CON" ? NAME_CONSOLE : NAME_NULL;
      return true;
    }
  return false;
}

}  // namespace

bool fold_dos_name(const std::string &raw, std::string *out) {
  return fold(raw, out);
}

uint16_t parse_dos_name(const std::string &name, dos_name *out) {
  std::string rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    if ((rest[0] | 0x20) != 'c')
      return ERR_PATH;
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
        return ERR_PATH;
      parts.pop_back();
    } else if (part != ".") {
      std::string folded;
      if (!fold(part, &folded))
        return ERR_PATH;
      parts.push_back(folded);
    }
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
  if (parts.empty())
    return ERR_PATH;
  name_kind device;
  if (is_device(parts.back(), &device)) {
    out->kind = device;
    out->host.clear();
    return 0;
  }
  std::string dir = ".";
  for (size_t i = 0; i + 1 < parts.size(); i++) {
    std::string entry = find_entry(dir, parts[i]);
    struct stat st;
    if (entry.empty() || stat((dir + "/" + entry).c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
      return ERR_PATH;
    dir += "/" + entry;
  }
  std::string entry = find_entry(dir, parts.back());
  out->host = dir + "/" + (entry.empty() ? parts.back() : entry);
  struct stat st;
  if (entry.empty() || stat(out->host.c_str(), &st) != 0)
    out->kind = NAME_NONE;
  else
    out->kind = S_ISREG(st.st_mode) ? NAME_FILE : NAME_DIRECTORY;
  return 0;
}

uint16_t host_attributes(const std::string &host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0)
    return 0;
  if (S_ISDIR(st.st_mode))
    return ATTR_DIRECTORY;
  uint16_t a = ATTR_ARCHIVE;
  if (!(st.st_mode & S_IWUSR))
    a |= ATTR_READ_ONLY;
  if (st.st_mode & S_IXOTH)
    a |= ATTR_HIDDEN;
  if (st.st_mode & S_IXGRP)
    a |= ATTR_SYSTEM;
  return a;
}

bool set_host_attributes(const std::string &host, uint16_t attributes) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0)
    return false;
  mode_t mode = st.st_mode & 07777 & ~(mode_t)(S_IWUSR | S_IXOTH | S_IXGRP);
  if (!(attributes & ATTR_READ_ONLY))
    mode |= S_IWUSR;
  if (attributes & ATTR_HIDDEN)
    mode |= S_IXOTH;
  if (attributes & ATTR_SYSTEM)
    mode |= S_IXGRP;
  return chmod(host.c_str(), mode) == 0;
}

}  // namespace dosm
