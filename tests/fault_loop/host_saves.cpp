// The host build's image save in the fault loop, as a user saves with
// menu key 3: over a file, under a new name, over a file with a second
// name (written in place), over a file with an ACL and an extended
// attribute, through a symbolic link, and a root's file of mode 0666 in a
// folder with the sticky bit, saved by another user. Afterwards the file
// is as it was or holds the new image with all the old one had (mode,
// owner, group, ACL, attributes), and what the save said is what is on
// the disk.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/buffer_files.h"
#include "tests/fault_loop/host_calls.h"
#include "tests/util/pattern.h"

namespace fault_loop {
namespace {

const std::string &old_image() {
  static const std::string s = pattern::unerased(3000, 1);
  return s;
}
const std::string &new_image() {
  static const std::string s = pattern::unerased(8192, 2);
  return s;
}

void put(const std::string &path, const std::string &bytes, unsigned mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  chmod(path.c_str(), mode);
}

// The name typed at the prompt: the folder's image.bin, or the link.
const char *g_typed = "image.bin";

void save_body(void) {
  start_program();
  count_from_here();
  char name[NAME_SIZE];
  snprintf(name, sizeof name, "%s", g_typed);
  write_buf_to_file("ENTER FILE NAME:  ", name, new_image().data(),
                    (unsigned)new_image().size());
  end_program();
}

// What the save said after "Writing to disk...".
std::string said(const outcome &o) {
  size_t at = o.out.find("Writing to disk...\n");
  return at == std::string::npos ? "" : o.out.substr(at + 19);
}

bool has(const std::string &text, const char *part) {
  return text.find(part) != std::string::npos;
}

// The file saved (the named one, or where the link leads) against what
// the save said: a count only for a file that holds the new image, "left
// as it was" only for one that is as it was.
verdict judge_save(const std::string &file, const folder &before,
                   const folder &fresh, const folder &after, const outcome &o,
                   const fault *f) {
  verdict v;
  v.changed = old_or_new(file, before, fresh, after);
  const entry *old = find(before, file), *now = find(after, file);
  bool is_old = old ? now && *now == *old : !now;
  bool is_new =
      now && now->bytes == new_image() &&
      (!old || (now->mode == old->mode && now->uid == old->uid &&
                now->gid == old->gid && now->attributes == old->attributes));
  std::string s = said(o);
  bool writed = has(s, "Writed 8192 bytes of data\n");
  bool opening = has(s, "Error opening file (");
  bool writing = has(s, "Error writing file (");
  if (!f && !(is_new && s == "Writed 8192 bytes of data\n"))
    v.untrue = "with no fault the save said \"" + s + "\" and " + file +
               " is " + describe(now) + ", not the new image with all the " +
               "old file had";
  else if (writed && !opening && !writing && !is_new)
    v.untrue = "said it wrote the image; " + file + " does not hold it whole";
  else if ((opening || (writing && !has(s, "Writed"))) && !is_old)
    v.untrue = "said the save failed, the file as it was; it is not";
  else if (writing && has(s, "Writed"))
    v.untrue = "a write cut short: " + s;
  else if (!writed && !opening && !writing &&
           !(f && f->kind == END && f->value == SIGKILL))
    v.untrue = "said nothing of the save";
  // A caught signal lets the save finish before it ends the program.
  if (f && f->kind == END && f->value != SIGKILL && !break_signal(f->value) &&
      !(writed && is_new))
    v.untrue += "; the save did not finish before the signal ended it";
  std::string status = status_wrong(o, f, 0);
  if (!status.empty())
    v.untrue += (v.untrue.empty() ? "" : "; ") + status;
  return v;
}

verdict judge_image(const folder &before, const folder &fresh,
                    const folder &after, const outcome &o, const fault *f) {
  return judge_save("image.bin", before, fresh, after, o, f);
}

verdict judge_through_link(const folder &before, const folder &fresh,
                           const folder &after, const outcome &o,
                           const fault *f) {
  return judge_save("sub/target.bin", before, fresh, after, o, f);
}

verdict judge_two_names(const folder &before, const folder &fresh,
                        const folder &after, const outcome &o, const fault *f) {
  verdict v = judge_save("image.bin", before, fresh, after, o, f);
  const entry *a = find(after, "image.bin"), *b = find(after, "other.bin");
  if (!a || !b || *a != *b)
    v.changed += "; the two names no longer show one file";
  return v;
}

host_operation save_op(const std::string &name,
                       void (*setup)(const std::string &),
                       std::vector<std::string> named) {
  host_operation op;
  op.name = name;
  op.env = {{"ALL03_CLOCK", "virtual"}, {"ALL03_CARD", "none"}};
  op.keys.assign(1, '\r');  // one Enter at the name prompt
  op.setup = setup;
  op.body = save_body;
  op.named = named;
  op.judge = judge_image;
  return op;
}

// A bystander in every folder: a file that no save may touch.
void bystander(const std::string &dir) {
  put(dir + "/notes.txt", "not the image\n", 0644);
}

void old_file(const std::string &dir) {
  bystander(dir);
  put(dir + "/image.bin", old_image(), 0640);
}

void no_file(const std::string &dir) { bystander(dir); }

void two_names(const std::string &dir) {
  old_file(dir);
  link((dir + "/image.bin").c_str(), (dir + "/other.bin").c_str());
}

// An ACL of user:nobody:rw- beside group::r-- (mask rw-), as setfacl
// writes it, and an attribute of the user's.
void acl_and_attribute(const std::string &dir) {
  old_file(dir);
  struct acl_entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  const uint32_t none = 0xFFFFFFFF;
  const struct {
    uint32_t version;
    acl_entry entries[5];
  } acl = {2,
           {{0x01, 6, none},    // owner rw-
            {0x02, 6, 65534},   // user nobody rw-
            {0x04, 4, none},    // group r--
            {0x10, 6, none},    // mask rw-
            {0x20, 0, none}}};  // other ---
  std::string path = dir + "/image.bin";
  setxattr(path.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0);
  setxattr(path.c_str(), "user.origin", "blink.hex", 9, 0);
}

void through_link(const std::string &dir) {
  bystander(dir);
  mkdir((dir + "/sub").c_str(), 0755);
  put(dir + "/sub/target.bin", old_image(), 0600);
  symlink("sub/target.bin", (dir + "/image.bin").c_str());
}

// A root's file of mode 0666 in a folder of mode 1777: the copy could not
// be given root as its owner, nor take the name (the sticky bit).
void sticky_folder(const std::string &dir) {
  chmod(dir.c_str(), 01777);
  bystander(dir);
  put(dir + "/image.bin", old_image(), 0666);
}

TEST(HostFaultLoop, SaveOverAFile) {
  expect_whole_loop(save_op("save over a file", old_file, {"image.bin"}));
}

TEST(HostFaultLoop, SaveUnderANewName) {
  expect_whole_loop(save_op("save under a new name", no_file, {"image.bin"}));
}

TEST(HostFaultLoop, SaveOverAFileWithTwoNames) {
  host_operation op = save_op("save over a file with two names", two_names,
                              {"image.bin", "other.bin"});
  op.judge = judge_two_names;
  expect_whole_loop(op);
}

TEST(HostFaultLoop, SaveOverAFileWithAnAclAndAnAttribute) {
  std::string probe = scratch("acl-probe") + "/f";
  put(probe, "", 0600);
  bool acl = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  remove_tree(probe.substr(0, probe.rfind('/')));
  if (!acl)
    GTEST_SKIP() << "no extended attributes on this file system";
  expect_whole_loop(save_op("save over a file with an ACL and an attribute",
                            acl_and_attribute, {"image.bin"}));
}

TEST(HostFaultLoop, SaveThroughASymbolicLink) {
  host_operation op =
      save_op("save through a symbolic link", through_link, {"sub/target.bin"});
  g_typed = "image.bin";
  op.judge = judge_through_link;
  expect_whole_loop(op);
}

TEST(HostFaultLoop, SaveOfARootsFileInAStickyFolderAsAnotherUser) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root, to run the save as user nobody";
  host_operation op =
      save_op("save of a root's file in a sticky folder, as another user",
              sticky_folder, {"image.bin"});
  op.as_nobody = true;
  expect_whole_loop(op);
}

}  // namespace
}  // namespace fault_loop
