// PCBOARD.SYS and the caller's record in the board's user file. Both are
// binary: fixed offsets, 16-bit little-endian integers, blank-padded text.
// The board keeps them in the node's drop directory whatever file name the
// node's line gives, and PCBOARD.DAT there names the user file.
#include "door/access.h"
#include "door/numbers.h"
#include "door/session.h"
#include "setup/drop_text.h"
#include "setup/dropfiles.h"

namespace {

constexpr size_t kSysRecordLength = 128;
constexpr size_t kSysBytesTaken = 126;  // up to the port character at 125
constexpr size_t kUserRecordLength = 400;
constexpr int kUserFileLine = 29;  // the line of PCBOARD.DAT naming the user file

struct SysField {
  size_t offset, width;
};
constexpr size_t kSysAnsi = 11;
constexpr SysField kSysPortSpeed = {13, 5};
constexpr SysField kSysConnectSpeed = {18, 5};
constexpr size_t kSysUserRecord = 23;
constexpr SysField kSysUserName = {84, 25};
constexpr size_t kSysMinutes = 109;
constexpr size_t kSysNode = 111;
constexpr size_t kSysComPort = 125;

constexpr size_t kUserSecurity = 107;
constexpr size_t kUserTimesOn = 108;
constexpr size_t kUserPageLength = 110;
constexpr size_t kUserUploads = 111;
constexpr size_t kUserDownloads = 113;

std::string field(const std::string& record, SysField f) { return record.substr(f.offset, f.width); }

bool says_local(const std::string& speed) { return to_upper(speed).find("LOCAL") != std::string::npos; }

// DOS passed over blanks padding a file name; here they would name another
// file.
std::string user_file_path() {
  DropText dat(on_disk(in_drop_dir("PCBOARD.DAT")));
  dat.skip(kUserFileLine - 1);
  return trim_right(dat.text());
}

}  // namespace

int16_t read_pcbsys() {
  session().routine_name = "read.pcbsys";
  std::string path = on_disk(in_drop_dir("PCBOARD.SYS"));
  if (ACCESS(path) != 0) return 1;
  std::string sys = DropBinary(path).read(0, kSysRecordLength, kSysBytesTaken);

  if (sys[kSysAnsi] == 'Y') session().ansi_mode = 1;
  std::string port_speed = field(sys, kSysPortSpeed), connect_speed = field(sys, kSysConnectSpeed);
  // A caller at the board's own keyboard has LOCAL for a speed; the port
  // character is then whatever the board left there.
  if (says_local(port_speed) || says_local(connect_speed)) {
    session().local_mode = true;
  } else {
    session().local_mode = false;
    session().port_baud = speed_number32(port_speed);
    session().caller_baud = speed_number32(connect_speed);
  }
  session().user_record = int16_at(sys, kSysUserRecord);
  session().minutes_granted = int16_at(sys, kSysMinutes);
  session().node_number = byte_at(sys, kSysNode) == 0 ? 1 : byte_at(sys, kSysNode);
  session().com_port = line_number(std::string(1, sys[kSysComPort]));

  // The name keeps its padding and the first name its case, as PCBoard
  // stores them.
  split_name(field(sys, kSysUserName));
  session().last_name = capitalise(session().last_name);
  return 0;
}

int16_t read_pcbuser() {
  session().routine_name = "read.pcbuser";
  std::string users = on_disk(user_file_path());
  if (ACCESS(users) != 0) return 1;

  // A record number the user file does not hold is no caller of this board:
  // the same as a missing file, not a read from somewhere else.
  DropBinary file(users);
  int64_t r = session().user_record;
  int64_t record_length = kUserRecordLength;
  if (r < 1 || r * record_length > file.length()) return 1;
  std::string user = file.read((r - 1) * record_length, kUserRecordLength, kUserRecordLength);

  session().security_level = byte_at(user, kUserSecurity);
  session().times_on = int16_at(user, kUserTimesOn);
  session().page_length = byte_at(user, kUserPageLength);
  session().uploads = int16_at(user, kUserUploads);
  session().downloads = int16_at(user, kUserDownloads);
  return 0;
}
