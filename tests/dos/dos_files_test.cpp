// The emulated DOS machine's file services as DOS 3.3 gives them, and the
// drive's conditions that the tests put in on purpose, tried by programs
// of a few instructions: each makes its DOS calls in turn and writes, for
// each, AX and the carry flag to standard output; the folder it ran in
// shows what the calls made of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/util/session.h"

namespace {

// A DOS program: DS = ES = its own segment, then the calls; a table of
// AX and FLAGS of each call at TABLE, written to standard output at the
// end; strings and buffers from DATA on.
// What comes before the table in the output.
const char kTag[] = "TBL:";

class tiny {
 public:
  static const unsigned TABLE = 0x300, DATA = 0x400, HANDLER = 0x2F0,
                        OLD_VECTOR = 0x2F4;

  // A string (or buffer) in the data; its offset.
  unsigned str(const std::string &s) {
    unsigned at = DATA + (unsigned)data_.size();
    data_ += s;
    data_ += '\0';
    return at;
  }
  void call(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0, uint16_t di = 0) {
    load(0xB8, ax);
    load(0xB9, cx);
    load(0xBA, dx);
    load(0xBF, di);
    interrupt();
  }
  // The same with BX the handle that call n made.
  void call_on(int n, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    word(0x8B, 0x1E, TABLE + 4 * n);  // mov bx,[n's AX]
    load(0xB8, ax);
    load(0xB9, cx);
    load(0xBA, dx);
    interrupt();
  }
  // INT 24h at a handler of its own that answers with action: its IRET
  // returns AL = action. The vector it found goes back at the end.
  void critical_handler(uint8_t action) {
    handler_ = action;
    code_ += std::string("\xB8\x24\x35\xCD\x21", 5);  // mov ax,3524h; int 21h
    word(0x89, 0x1E, OLD_VECTOR);                     // mov [old],bx
    word(0x8C, 0x06, OLD_VECTOR + 2);                 // mov [old+2],es
    code_ += "\x0E\x07";                              // push cs; pop es
    load(0xBA, HANDLER);
    code_ += std::string("\xB8\x24\x25\xCD\x21", 5);  // mov ax,2524h
  }
  int calls() const { return calls_; }

  std::string exe() const {
    std::string c = "\x0E\x1F\x0E\x07" + code_;  // DS = ES = CS
    if (handler_ >= 0) {
      c += "\x1E";  // push ds
      c += std::string("\x8B\x16") + lo(OLD_VECTOR) + hi(OLD_VECTOR);
      c += std::string("\x8E\x1E") + lo(OLD_VECTOR + 2) + hi(OLD_VECTOR + 2);
      c += std::string("\xB8\x24\x25\xCD\x21\x1F", 6);  // 2524h; pop ds
    }
    // mov ah,40h; mov bx,1; mov cx,4+n*4; mov dx,TABLE-4; int 21h; exit
    c += "\xB4\x40\xBB\x01";
    c += '\0';
    c += '\xB9';
    c += lo(4 + 4 * calls_);
    c += hi(4 + 4 * calls_);
    c += '\xBA';
    c += lo(TABLE - 4);
    c += hi(TABLE - 4);
    c += std::string("\xCD\x21\xB8\x00\x4C\xCD\x21", 7);
    c.resize(HANDLER, '\x90');
    if (handler_ >= 0)
      c += std::string("\xB0") + (char)handler_ + "\xCF";  // mov al,n; iret
    c.resize(TABLE - 4, '\0');
    c += kTag;
    c.resize(DATA, '\0');
    c += data_;
    c.resize((c.size() + 15) / 16 * 16, '\0');
    // The header: no relocations, the stack in 512 bytes after the image.
    std::string h(32, '\0');
    auto put16 = [&h](size_t at, unsigned v) {
      h[at] = (char)(v & 0xFF);
      h[at + 1] = (char)(v >> 8);
    };
    unsigned size = 32 + (unsigned)c.size();
    put16(0, 0x5A4D);
    put16(2, size % 512);
    put16(4, (size + 511) / 512);
    put16(8, 2);
    put16(10, 0x40);
    put16(12, 0x40);
    put16(14, (unsigned)c.size() / 16);  // SS
    put16(16, 0x200);                    // SP
    return h + c;
  }

 private:
  static char lo(unsigned v) { return (char)(v & 0xFF); }
  static char hi(unsigned v) { return (char)(v >> 8 & 0xFF); }
  void load(uint8_t op, uint16_t v) {
    code_ += (char)op;
    code_ += lo(v);
    code_ += hi(v);
  }
  void word(uint8_t op, uint8_t modrm, unsigned at) {
    code_ += (char)op;
    code_ += (char)modrm;
    code_ += lo(at);
    code_ += hi(at);
  }
  // int 21h; mov [AX of n],ax; pushf; pop word [FLAGS of n]
  void interrupt() {
    unsigned at = TABLE + 4 * calls_++;
    code_ += "\xCD\x21\xA3";
    code_ += lo(at);
    code_ += hi(at);
    code_ += "\x9C\x8F\x06";
    code_ += lo(at + 2);
    code_ += hi(at + 2);
  }
  std::string code_, data_;
  int calls_ = 0;
  int handler_ = -1;
};

struct outcome {
  int ax, carry;
};

struct run {
  session::result r;
  std::vector<outcome> calls;
  std::map<std::string, std::string> files;  // the folder afterwards
  std::map<std::string, mode_t> modes;
};

const char kDir[] = "DIR";

// In a fresh folder, or in the folder given (which stays).
run run_tiny(const tiny &t, const std::map<std::string, std::string> &files,
             const std::map<std::string, std::string> &env = {},
             const std::string &keys = "",
             const std::map<std::string, mode_t> &modes = {},
             const std::string &in = "") {
  std::string exe_dir = session::temp_dir();
  std::string dir = in.empty() ? session::temp_dir() : in;
  session::write_file(exe_dir + "/TINY.EXE", t.exe());
  for (const auto &f : files)
    session::write_file(dir + "/" + f.first, f.second);
  for (const auto &m : modes)
    chmod((dir + "/" + m.first).c_str(), m.second);
  mkdir((dir + "/" + kDir).c_str(), 0755);
  session::options o;
  o.args = {exe_dir + "/TINY.EXE"};
  o.env = env;
  o.keys = keys;
  o.dir = dir;
  run out;
  out.r = session::run(DOSMACHINE_BIN, o);
  const std::string &s = out.r.out;
  size_t at = s.rfind(kTag);
  if (at != std::string::npos && s.size() - at == 4 + 4u * t.calls()) {
    for (size_t i = at + 4; i + 4 <= s.size(); i += 4)
      out.calls.push_back({(unsigned char)s[i] | (unsigned char)s[i + 1] << 8,
                           (unsigned char)s[i + 2] & 1});
    out.r.out = s.substr(0, at);
  }
  FILE *p = popen(("cd '" + dir + "' && ls -A").c_str(), "r");
  char line[256];
  while (p && fgets(line, sizeof line, p)) {
    std::string name(line);
    name.pop_back();
    struct stat st;
    stat((dir + "/" + name).c_str(), &st);
    out.modes[name] = st.st_mode & 0777;
    out.files[name] =
        S_ISDIR(st.st_mode) ? "<dir>" : session::read_file(dir + "/" + name);
  }
  if (p)
    pclose(p);
  if (in.empty())
    session::remove_tree(dir);
  session::remove_tree(exe_dir);
  return out;
}

const int ERR_NOT_FOUND = 2, ERR_PATH = 3, ERR_DENIED = 5, ERR_EXISTS = 0x50,
          ERR_FAILED = 0x53;

// Names as DOS parses them: upper case, 8.3, found whatever their case; a
// wildcard or a sign no name holds refused with 03h.
TEST(DosFiles, NamesAreFoldedAndFoundAsDosFindsThem) {
  tiny t;
  unsigned long_name = t.str("verylongname.binary");
  unsigned mixed = t.str("MiXeD.bIn");
  unsigned wild = t.str("*.BIN");
  unsigned question = t.str("A?.BIN");
  unsigned plus = t.str("A+B.BIN");
  unsigned dots = t.str("A.B.C");
  unsigned sub = t.str("c:\\dir\\in.sub");
  unsigned up = t.str("DIR\\..\\OLD.BIN");
  unsigned other = t.str("A:OLD.BIN");
  t.call(0x3C00, 0, long_name);  // 0
  t.call(0x3C00, 0, mixed);      // 1
  t.call(0x3C00, 0, wild);       // 2
  t.call(0x3D00, 0, question);   // 3
  t.call(0x3C00, 0, plus);       // 4
  t.call(0x3C00, 0, dots);       // 5
  t.call(0x3C00, 0, sub);        // 6
  t.call(0x3D00, 0, up);         // 7: the lower-case file is found
  t.call(0x3D00, 0, other);      // 8
  run r = run_tiny(t, {{"old.bin", "old"}});
  EXPECT_EQ(r.r.status, 0) << r.r.err;
  ASSERT_EQ(r.calls.size(), 9u) << r.r.err;
  for (int i : {0, 1, 6, 7})
    EXPECT_EQ(r.calls[i].carry, 0) << i;
  for (int i : {2, 3, 4, 5, 8}) {
    EXPECT_EQ(r.calls[i].carry, 1) << i;
    EXPECT_EQ(r.calls[i].ax, ERR_PATH) << i;
  }
  std::map<std::string, std::string> want = {{"DIR", "<dir>"},
                                             {"MIXED.BIN", ""},
                                             {"VERYLONG.BIN", ""},
                                             {"old.bin", "old"}};
  r.files.erase("DIR");
  want.erase("DIR");
  EXPECT_EQ(r.files, want);
}

// CON is the console, NUL takes everything and gives nothing, in any
// directory and with any extension; nothing of them reaches the folder.
TEST(DosFiles, DeviceNamesAreDevices) {
  tiny t;
  unsigned con = t.str("CON"), nul = t.str("dir\\nul.txt"), prn = t.str("PRN"),
           hello = t.str("hello");
  unsigned buf = t.str(std::string(16, 'x'));
  t.call(0x3D01, 0, con);          // 0
  t.call_on(0, 0x4000, 5, hello);  // 1: to the screen
  t.call(0x3C00, 0, nul);          // 2
  t.call_on(2, 0x4000, 5, hello);  // 3
  t.call_on(2, 0x3F00, 16, buf);   // 4: nothing read
  t.call_on(2, 0x4400);            // 5: a device, NUL
  t.call(0x3C00, 0, prn);          // 6
  t.call(0x4100, 0, nul);          // 7: not a file to delete
  run r = run_tiny(t, {});
  EXPECT_EQ(r.r.status, 0) << r.r.err;
  ASSERT_EQ(r.calls.size(), 8u) << r.r.err;
  EXPECT_EQ(r.r.out, "hello");
  EXPECT_EQ(r.calls[1].ax, 5);
  EXPECT_EQ(r.calls[3].ax, 5);
  EXPECT_EQ(r.calls[4].ax, 0);
  EXPECT_EQ(r.calls[5].ax & 0x84, 0x84);
  EXPECT_EQ(r.calls[6].carry, 0);
  EXPECT_EQ(r.calls[7].carry, 1);
  EXPECT_EQ(r.calls[7].ax, ERR_NOT_FOUND);
  EXPECT_EQ(r.files.size(), 1u);  // DIR alone
}

// 5Bh fails where the name exists, 5Ah makes a name of its own and gives
// it back, 56h renames onto no name that exists, 41h deletes no read-only
// file, 43h reads and sets the attributes (hidden as the other's execute
// bit, read-only as the owner's write bit).
TEST(DosFiles, CreateRenameDeleteAndAttributesAsDosDefinesThem) {
  tiny t;
  unsigned old_name = t.str("OLD.BIN"), new_name = t.str("NEW.BIN"),
           locked = t.str("LOCKED.BIN"),
           temp = t.str("DIR\\" + std::string(13, '\0'));
  t.call(0x5B00, 0, old_name);            // 0: exists
  t.call(0x5B00, 0, new_name);            // 1: made
  t.call_on(1, 0x3E00);                   // 2
  t.call(0x5600, 0, old_name, new_name);  // 3: NEW.BIN exists
  t.call(0x4100, 0, locked);              // 4: read-only
  t.call(0x4300, 0, locked);              // 5: CX the attributes
  t.call(0x4301, 0x02, old_name);         // 6: hidden
  t.call(0x5A00, 0, temp);                // 7
  t.call_on(7, 0x3E00);                   // 8
  t.call(0x4100, 0, new_name);            // 9
  t.call(0x5600, 0, old_name, new_name);  // 10
  t.call(0x3D01, 0, locked);              // 11: not for writing
  run r = run_tiny(t, {{"old.bin", "old"}, {"LOCKED.BIN", "locked"}}, {}, "",
                   {{"LOCKED.BIN", 0444}});
  EXPECT_EQ(r.r.status, 0) << r.r.err;
  ASSERT_EQ(r.calls.size(), 12u) << r.r.err;
  EXPECT_EQ(r.calls[0].ax, ERR_EXISTS);
  EXPECT_EQ(r.calls[1].carry, 0);
  EXPECT_EQ(r.calls[3].ax, ERR_DENIED);
  EXPECT_EQ(r.calls[4].ax, ERR_DENIED);
  EXPECT_EQ(r.calls[5].ax & 0x01, 0x01);
  EXPECT_EQ(r.calls[6].carry, 0);
  EXPECT_EQ(r.calls[7].carry, 0);
  EXPECT_EQ(r.calls[9].carry, 0);
  EXPECT_EQ(r.calls[10].carry, 0);
  EXPECT_EQ(r.calls[11].ax, ERR_DENIED);
  EXPECT_EQ(r.files["NEW.BIN"], "old");
  EXPECT_EQ(r.modes["NEW.BIN"] & 01, 01u) << "hidden";
  EXPECT_EQ(r.files["LOCKED.BIN"], "locked");
  EXPECT_EQ(r.files.count("old.bin"), 0u);
  EXPECT_EQ(r.files.size(), 3u);  // DIR, NEW.BIN, LOCKED.BIN
}

// A write-protected drive raises INT 24h: the program's own handler
// answers, or where it has none DOS's question is asked on the console and
// the key typed answers it. Fail fails the call with 53h; Retry asks
// again; Abort ends the program as DOS ends it.
TEST(DosFiles, AWriteProtectedDriveAsksTheCriticalErrorHandler) {
  const std::map<std::string, std::string> protect = {
      {"DOSMACHINE_DISK", "write-protected"}};
  auto one_create = [](int handler) {
    tiny t;
    unsigned name = t.str("NEW.BIN");
    if (handler >= 0)
      t.critical_handler((uint8_t)handler);
    t.call(0x3C00, 0, name);
    return t;
  };
  run own = run_tiny(one_create(3), {}, protect);
  EXPECT_EQ(own.r.status, 0) << own.r.err;
  ASSERT_EQ(own.calls.size(), 1u) << own.r.err;
  EXPECT_EQ(own.calls[0].carry, 1);
  EXPECT_EQ(own.calls[0].ax, ERR_FAILED);
  EXPECT_EQ(own.r.out, "") << "no question of DOS's";

  run asked = run_tiny(one_create(-1), {}, protect, "rf");
  EXPECT_EQ(asked.r.status, 0) << asked.r.err;
  ASSERT_EQ(asked.calls.size(), 1u);
  EXPECT_EQ(asked.calls[0].ax, ERR_FAILED);
  const std::string question =
      "\r\nWrite protect error writing drive C\r\nAbort, Retry, Fail?";
  EXPECT_EQ(asked.r.out, question + "R\r\n" + question + "F\r\n");

  run aborted = run_tiny(one_create(-1), {}, protect, "a");
  EXPECT_EQ(aborted.r.status, 0) << aborted.r.err;
  EXPECT_TRUE(aborted.calls.empty()) << "ended in the call";
  EXPECT_EQ(aborted.r.out, question + "A\r\n");

  run retried = run_tiny(one_create(1), {}, protect);
  EXPECT_EQ(retried.r.status, 125);
  EXPECT_NE(retried.r.err.find("answered a disk error with Retry 100 times"),
            std::string::npos)
      << retried.r.err;
  for (const run *r : {&own, &asked, &aborted})
    EXPECT_EQ(r->files.size(), 1u) << "nothing made";

  run not_ready = run_tiny(one_create(3), {{"old.bin", "x"}},
                           {{"DOSMACHINE_DISK", "not-ready"}});
  EXPECT_EQ(not_ready.calls[0].ax, ERR_FAILED);
}

// The free space and the directory entries counted; a call made to fail.
TEST(DosFiles, FreeSpaceEntriesAndCallsMadeToFail) {
  tiny t;
  unsigned a = t.str("A.BIN"), b = t.str("B.BIN");
  unsigned data = t.str(std::string(1500, 'd'));
  t.call(0x3600);                    // 0: AX sectors a cluster
  t.call(0x3C00, 0, a);              // 1
  t.call_on(1, 0x4000, 1500, data);  // 2: 1024 fit
  t.call_on(1, 0x3E00);              // 3
  t.call(0x3C00, 0, b);              // 4: no entry left
  t.call(0x4100, 0, a);              // 5: fails on purpose
  t.call(0x4100, 0, a);              // 6
  t.call(0x3C00, 0, b);              // 7: the entry is free again
  run r = run_tiny(t, {},
                   {{"DOSMACHINE_DISK_FREE", "1024"},
                    {"DOSMACHINE_DIR_FREE", "1"},
                    {"DOSMACHINE_FAIL", "41:1"}});
  EXPECT_EQ(r.r.status, 0) << r.r.err;
  ASSERT_EQ(r.calls.size(), 8u) << r.r.err;
  EXPECT_EQ(r.calls[0].ax, 1);
  EXPECT_EQ(r.calls[2].carry, 0);
  EXPECT_EQ(r.calls[2].ax, 1024);
  EXPECT_EQ(r.calls[4].ax, ERR_DENIED);
  EXPECT_EQ(r.calls[5].ax, ERR_FAILED);
  EXPECT_EQ(r.calls[6].carry, 0);
  EXPECT_EQ(r.calls[7].carry, 0);
  EXPECT_EQ(r.files.count("A.BIN"), 0u);
  EXPECT_EQ(r.files["B.BIN"], "");

  for (const auto &bad :
       std::map<std::string, std::string>{{"DOSMACHINE_DISK", "wet"},
                                          {"DOSMACHINE_DISK_FREE", "lots"},
                                          {"DOSMACHINE_FAIL", "56"},
                                          {"DOSMACHINE_FAIL", "zz:1"}}) {
    run refused = run_tiny(tiny(), {}, {bad});
    EXPECT_EQ(refused.r.status, 2) << bad.first << "=" << bad.second;
    EXPECT_NE(refused.r.err.find(bad.first), std::string::npos)
        << refused.r.err;
  }
}

// The free space is the host folder's file system's own: its block as the
// cluster, its free blocks as the free clusters (as many as 16 bits show).
TEST(DosFiles, TheFreeSpaceIsTheHostFileSystems) {
  tiny t;
  t.call(0x3600);  // 0: AX sectors a cluster
  t.call(0x3600);  // 1: BX free clusters
  run r = run_tiny(t, {});
  ASSERT_EQ(r.calls.size(), 2u) << r.r.err;
  struct statvfs st;
  ASSERT_EQ(statvfs("/tmp", &st), 0);
  EXPECT_EQ((unsigned long)r.calls[0].ax * 512, st.f_frsize);
}

// What the program changes reaches the folder when the change is over, at
// its next call that is no DOS call on the drive: a kill -9 before that
// leaves the folder as it was, one after it leaves the whole change.
TEST(DosFiles, AChangeReachesTheFolderWhenItIsOver) {
  auto change = [](bool print_between) {
    tiny t;
    unsigned fresh = t.str("NEW.BIN"), old_name = t.str("OLD.BIN"),
             aside = t.str("ASIDE.BIN"), data = t.str("new"),
             dash = t.str("-$");
    t.call(0x5B00, 0, fresh);       // 0
    t.call_on(0, 0x4000, 3, data);  // 1
    t.call_on(0, 0x3E00);           // 2
    if (print_between)
      t.call(0x0900, 0, dash);           // no call on the drive
    t.call(0x5600, 0, old_name, aside);  // the 4th call on the drive
    return t;
  };
  const std::map<std::string, std::string> old = {{"OLD.BIN", "old"}};
  run killed = run_tiny(change(false), old, {{"DOSMACHINE_END", "4:KILL"}});
  EXPECT_EQ(killed.r.signal, SIGKILL);
  EXPECT_EQ(killed.files, (std::map<std::string, std::string>{
                              {"DIR", "<dir>"}, {"OLD.BIN", "old"}}));

  run half = run_tiny(change(true), old, {{"DOSMACHINE_END", "4:KILL"}});
  EXPECT_EQ(half.r.signal, SIGKILL);
  EXPECT_EQ(half.files,
            (std::map<std::string, std::string>{
                {"DIR", "<dir>"}, {"NEW.BIN", "new"}, {"OLD.BIN", "old"}}));

  // A signal that the machine ends on cleanly waits for the change to end:
  // the program runs on to its table, which is no call on the drive.
  run ended = run_tiny(change(false), old, {{"DOSMACHINE_END", "2:TERM"}});
  EXPECT_EQ(ended.r.signal, SIGTERM);
  EXPECT_EQ(ended.files,
            (std::map<std::string, std::string>{
                {"ASIDE.BIN", "old"}, {"DIR", "<dir>"}, {"NEW.BIN", "new"}}));
  EXPECT_EQ(ended.r.out, "") << "ended before its table went out";
}

// A link that a machine killed while it put a change in place left in the
// root, under a name of its own, is removed by the next machine there; a
// file of that look of a machine still running, or of the user's, stays.
TEST(DosFiles, WhatAKilledMachineLeftIsRemovedAtTheNextStart) {
  pid_t gone = fork();
  if (gone == 0)
    _exit(0);
  waitpid(gone, nullptr, 0);
  std::string left = ".dosmachine-" + std::to_string(gone) + "-3";
  std::string running = ".dosmachine-" + std::to_string(getpid()) + "-3";
  run r = run_tiny(tiny(), {{left, "new"},
                            {running, "its own"},
                            {".dosmachine-notes", "the user's"}});
  EXPECT_EQ(r.r.status, 0) << r.r.err;
  EXPECT_EQ(r.files, (std::map<std::string, std::string>{
                         {".dosmachine-notes", "the user's"},
                         {"DIR", "<dir>"},
                         {running, "its own"}}));
}

// Host names that fold to one DOS name: DOS sees the least in byte order
// for the whole run, the others never; a file put under the name takes
// the spelling of the entry DOS saw.
TEST(DosFiles, HostNamesThatFoldToOneAreOneFileToDos) {
  tiny t;
  unsigned name = t.str("flash90.bin"), aside = t.str("KEPT.BIN"),
           data = t.str("new");
  t.call(0x5600, 0, name, aside);  // 0: FLASH90.BIN aside
  t.call(0x3D00, 0, name);         // 1: nothing by that name now
  t.call(0x5B00, 0, name);         // 2
  t.call_on(2, 0x4000, 3, data);   // 3
  t.call_on(2, 0x3E00);            // 4
  t.call(0x4100, 0, aside);        // 5
  run three = run_tiny(t, {{"flash90.bin", "lower"},
                           {"FLASH90.BIN", "upper"},
                           {"Flash90.Bin", "mixed"}});
  ASSERT_EQ(three.calls.size(), 6u) << three.r.err;
  EXPECT_EQ(three.calls[1].ax, ERR_NOT_FOUND);
  EXPECT_EQ(three.files,
            (std::map<std::string, std::string>{{"DIR", "<dir>"},
                                                {"FLASH90.BIN", "new"},
                                                {"Flash90.Bin", "mixed"},
                                                {"flash90.bin", "lower"}}));

  run one = run_tiny(t, {{"flash90.bin", "lower"}});
  EXPECT_EQ(one.files, (std::map<std::string, std::string>{
                           {"DIR", "<dir>"}, {"flash90.bin", "new"}}));
}

// DOSMACHINE_FAIL's faults of any service: a short count, a drive that
// fills up (a write then takes what its last cluster holds);
// DOSMACHINE_CALL_LOG; DOSMACHINE_END's values.
TEST(DosFiles, FaultsOfAnyCallAndTheCallLog) {
  tiny t;
  unsigned a = t.str("A.BIN"), data = t.str(std::string(1000, 'd'));
  t.call(0x3C00, 0, a);              // 0: the 1st call on the drive
  t.call_on(0, 0x4000, 1000, data);  // 1: short: 500
  t.call_on(0, 0x4000, 1000, data);  // 2: full from here on: 12
  t.call_on(0, 0x3E00);              // 3
  t.call(0x3600);                    // 4: BX none free
  t.call(0x3600);                    // 5
  std::string log_dir = session::temp_dir(), log = log_dir + "/calls";
  run r = run_tiny(t, {},
                   {{"DOSMACHINE_DISK_FREE", "100000"},
                    {"DOSMACHINE_FAIL", "*:2:short,*:3:full"},
                    {"DOSMACHINE_CALL_LOG", log}});
  ASSERT_EQ(r.calls.size(), 6u) << r.r.err;
  EXPECT_EQ(r.calls[1].ax, 500);
  EXPECT_EQ(r.calls[2].carry, 0);
  EXPECT_EQ(r.calls[2].ax, 12);
  EXPECT_EQ(r.files["A.BIN"], std::string(512, 'd'));
  EXPECT_EQ(session::read_file(log),
            "1 3C ok 0005\n2 40 ok 01F4\n3 40 ok 000C\n4 3E ok 0000\n"
            "5 36 ok 0001\n6 36 ok 0001\n");
  session::remove_tree(log_dir);

  for (const char *bad : {"0:TERM", "3", "3:NOSUCH", "x:9"}) {
    run refused = run_tiny(tiny(), {}, {{"DOSMACHINE_END", bad}});
    EXPECT_EQ(refused.r.status, 2) << bad;
    EXPECT_NE(refused.r.err.find("DOSMACHINE_END"), std::string::npos)
        << refused.r.err;
  }
  run refused = run_tiny(tiny(), {}, {{"DOSMACHINE_FAIL", "*:1:much"}});
  EXPECT_EQ(refused.r.status, 2);
}

// A drive that is really full (a small tmpfs, as root): the free space DOS
// sees is none, in the host's own cluster, and a write that would grow a
// file past its last block takes nothing.
TEST(DosFiles, AReallyFullDriveShowsNoRoom) {
  if (geteuid() != 0)
    GTEST_SKIP() << "mounting a tmpfs needs root";
  std::string dir = session::temp_dir();
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs here";
  // The run's own keys and output lie outside the full drive.
  std::string outside = session::temp_dir();
  for (const char *own : {"/.keys", "/.out", "/.err"})
    ASSERT_EQ(symlink((outside + own).c_str(), (dir + own).c_str()), 0);
  session::write_file(dir + "/OLD.BIN", std::string(4096, 'o'));
  session::write_file(dir + "/FILLER", std::string(1 << 20, 'f'));
  struct statvfs st;
  statvfs(dir.c_str(), &st);
  tiny t;
  unsigned old_name = t.str("OLD.BIN"), data = t.str(std::string(512, 'n'));
  t.call(0x3600);                   // 0
  t.call(0x3D01, 0, old_name);      // 1
  t.call_on(1, 0x4000, 512, data);  // 2: over its own block: taken
  t.call_on(1, 0x4200 | 2, 0, 0);   // 3: to its end
  t.call_on(1, 0x4000, 512, data);  // 4: past its last block: none
  t.call_on(1, 0x3E00);             // 5
  run r = run_tiny(t, {}, {}, "", {}, dir);
  umount2(dir.c_str(), MNT_DETACH);
  session::remove_tree(dir);
  session::remove_tree(outside);
  ASSERT_EQ(r.calls.size(), 6u) << r.r.err;
  EXPECT_EQ(st.f_bavail, 0u);
  EXPECT_EQ((unsigned long)r.calls[0].ax * 512, st.f_frsize);
  EXPECT_EQ(r.calls[2].ax, 512);
  EXPECT_EQ(r.calls[4].carry, 0);
  EXPECT_EQ(r.calls[4].ax, 0);
}

}  // namespace
