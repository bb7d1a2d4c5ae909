#include "tests/dos/session_file.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/util/pattern.h"

namespace dos {

namespace {

bool unescape(const std::string &line, std::string *out, std::string *error) {
  size_t i = 0;
  for (;;) {
    while (i < line.size() && isspace((unsigned char)line[i]))
      i++;
    if (i == line.size())
      return true;
    if (line[i] != '"') {
      *error = "keys are written in double quotes";
      return false;
    }
    for (i++; i < line.size() && line[i] != '"'; i++) {
      char c = line[i];
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (++i == line.size())
        break;
      switch (line[i]) {
        case 'r':
          *out += '\r';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'b':
          *out += '\b';
          break;
        case 'e':
          *out += '\33';
          break;
        case 't':
          *out += '\t';
          break;
        case 'x': {
          std::string hex = line.substr(i + 1, 2);
          *out += (char)strtoul(hex.c_str(), nullptr, 16);
          i += 2;
          break;
        }
        default:
          *out += line[i];
      }
    }
    if (i >= line.size()) {
      *error = "a key string is not closed";
      return false;
    }
    i++;
  }
}

std::string hex_bytes(const std::string &hex) {
  std::string b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    b += (char)strtoul(hex.substr(i, 2).c_str(), nullptr, 16);
  return b;
}

// A file of tests/firmware's build, or a note that it is not built.
std::string firmware_file(const std::string &name, std::string *data,
                          bool *missing) {
  std::ifstream in(std::string(FIRMWARE_DIR) + "/" + name, std::ios::binary);
  if (!in) {
    *missing = true;
    return FIRMWARE_BUILT ? "firmware " + name + " is missing" : "";
  }
  std::ostringstream all;
  all << in.rdbuf();
  *data = all.str();
  return "";
}

}  // namespace

bool parse_session(const std::string &name, const std::string &text,
                   session_plan *plan, std::string *error) {
  plan->name = name;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    number++;
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#')
      continue;
    std::string why;
    if (key == "program") {
      words >> plan->program;
    } else if (key == "args" || key == "machines") {
      std::vector<std::string> &list =
          key == "args" ? plan->args : plan->machines;
      for (std::string w; words >> w;)
        list.push_back(w);
    } else if (key == "env") {
      std::string kv;
      words >> kv;
      size_t eq = kv.find('=');
      if (eq == std::string::npos)
        why = "env takes NAME=VALUE";
      else
        plan->env[kv.substr(0, eq)] = kv.substr(eq + 1);
    } else if (key == "file") {
      std::string file, kind, a, b;
      words >> file >> kind >> a >> b;
      if (kind == "hex")
        plan->files[file] = hex_bytes(a);
      else if (kind == "pattern")
        plan->files[file] =
            pattern::with_erased(strtoul(a.c_str(), nullptr, 10),
                                 (unsigned)strtoul(b.c_str(), nullptr, 10));
      else if (kind == "text")
        unescape(line.substr(line.find(kind, line.find(file) + file.size()) +
                             kind.size()),
                 &plan->files[file], &why);
      else if (kind == "firmware")
        why = firmware_file(a, &plan->files[file], &plan->firmware_missing);
      else
        why = "file takes hex, pattern, text or firmware";
    } else if (key == "input") {
      std::string device;
      words >> device;
      if (device == "nul")
        plan->null_input = true;
      else
        why = "input takes nul";
    } else if (key == "text") {
      std::string file;
      if (words >> file)
        plan->text_files.insert(file);
      else
        why = "text takes a file name";
    } else if (key == "keys") {
      unescape(line.substr(line.find("keys") + 4), &plan->keys, &why);
    } else {
      why = "unknown line";
    }
    if (!why.empty()) {
      *error = name + ".session:" + std::to_string(number) + ": " + why;
      return false;
    }
  }
  if (plan->program != "avrprog" && plan->program != "mcsprog") {
    *error = name + ".session: program avrprog or mcsprog is missing";
    return false;
  }
  return true;
}

std::vector<std::string> session_files(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      const std::string ext = ".session";
      if (n.size() > ext.size() &&
          n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
        names.push_back(n.substr(0, n.size() - ext.size()));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dos
