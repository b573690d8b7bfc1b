#include "setup/initdoor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "door/access.h"
#include "door/door_state.h"
#include "door/ansi.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/numbers.h"
#include "door/output.h"
#include "door/session.h"
#include "door/status.h"
#include "door/sysop_log.h"
#include "door/timekeeping.h"
#include "hw/console/console.h"
#include "hw/host/errors.h"
#include "hw/host/files.h"
#include "hw/io/io.h"
#include "hw/io/wait.h"
#include "hw/line/comm.h"
#include "hw/line/serial.h"
#include "hw/line/socket_line.h"
#include "hw/line/stdio_keys_filter.h"
#include "hw/line/stdio_line.h"
#include "hw/line/telnet_filter.h"
#include "hw/line/utf8_filter.h"
#include "setup/charset_probe.h"
#include "setup/dropfiles.h"
#include "setup/setup_state.h"

namespace {

constexpr int kConfigFile = 1;

// How the caller's line is reached: a port by its number, the classic way,
// or a line the board has opened already and hands over.
enum class LineKind { Port, SerialHandle, Socket, Stdio };

// The character set the caller's terminal shows: the PC's own, UTF-8, or
// whichever the terminal says when asked.
enum class Charset { Pc, Utf8, Ask };

// What the start-up works out on its way, for its later steps and the report.
struct Settings {
  explicit Settings(const Switches& given) : switches(given) {}
  const Switches& switches;
  std::string drop_path;  // DROPFILE= when given, else this node's NODE<n>= value
  HandedLine handed;      // what DOOR32.SYS hands over
  std::string drop_name;
  std::string nodes_text;
  std::string lock_text;
  std::string baud_text;
  LineKind line = LineKind::Port;
  int handle = -1;  // the handed-over descriptor
  std::string port_text;     // SOCKET=<address>:<port> as written, else empty
  hw::LoopbackPort port{};   // where that connects
  Charset charset = Charset::Pc;
};

// How a caller can be told that the door cannot start: the run's.
CallerReach& reach() { return setup_state().reach; }

// Every line of the configuration file, one at a time: a file of many
// lines takes no more memory than its longest.
template <typename Each>
void for_each_config_line(Each each) {
  hw::file_open(kConfigFile, session().config_path, hw::FileMode::Input);
  std::string line;
  while (hw::file_read_line(kConfigFile, line)) each(line);
  hw::file_close(kConfigFile);
}

// A pause the sysop can cut short with a key.
void pause_or_key(int seconds) {
  int32_t start = GETTIME();
  while (GETTIME() - start < seconds && KEYREADY() == 0) hw::wait_for_input(0.25);
}

[[noreturn]] void end_program() {
  if (!session().local_mode) COMCLOSE();
  hw::close_all_files();
  throw ProgramEnd{kExitSetupFailed};
}

// The message the local screen showed, as the lines of a report.
std::string report_lines(const std::string& shown) {
  std::string text;
  for (char c : shown)
    if (c != '\a' && c != '\r') text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  size_t first = text.find_first_not_of("\r\n");
  size_t last = text.find_last_not_of("\r\n");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

void log_start_failure(const std::string& shown) {
  std::string stars(75, '*');
  std::string title = session().door_title.empty() ? std::string("The door") : session().door_title;
  std::string report = "**** DOOR NOT STARTED " + std::string(53, '*') + "\r\n" + title +
                       " could not start for a caller on node" + number_text(session().node_number) + " in [ " +
                       session().routine_name + " ] on " + report_time_text() + ":\r\n" + report_lines(shown) +
                       "\r\n" + stars;
  log_for_sysop(report);
}

enum class Pause { None, Fixed, KeyEnds };

// A door that cannot start for its caller: the message on the local screen,
// the report in ERROR.LOG (or where the sysop still gets it), one plain line
// to the caller. With a caller told, the board gets the caller back at
// once; the pause is for a sysop reading the local screen.
void report_start_failure(const std::string& shown, const std::string& why, Pause pause) {
  SENDTEXT(shown);
  log_start_failure(shown);
  if (tell_caller_door_unavailable(why)) return;
  if (pause == Pause::Fixed) WAIT(3);
  if (pause == Pause::KeyEnds) pause_or_key(3);
}

void find_config_file() {
  const char* dalvane = std::getenv("DALVANE");
  session().config_path = dalvane ? dalvane : "";
  if (ACCESS(session().config_path) != 0) {
    report_start_failure("\r\n\r\n\aDALVANE.INI not found!  Run DALVSET.EXE to create file.",
                         "its configuration file is missing", Pause::Fixed);
    end_program();
  }
}

void take_node_number(const Settings& s) {
  session().node_number = s.switches.node ? to_int16(text_value(*s.switches.node)) : 1;
}

void first_pass(Settings& s) {
  std::string player_name_text;
  std::string node_key = "NODE" + std::to_string(session().node_number) + "=";
  for_each_config_line([&](const std::string& line) {
    if (!s.switches.dropfile) ini_value(line, node_key, s.drop_path);
    ini_value(line, "BBS NAME=", session().bbs_name);
    if (session().bbs_type != "LOCAL") ini_value(line, "BBS TYPE=", session().bbs_type);
    ini_value(line, "NODES=", s.nodes_text);
    ini_value(line, "PLAYER NAME=", player_name_text);
  });
  session().real_name_wanted = trim_right(to_upper(player_name_text)).find("REAL") != std::string::npos;
  session().node_count = to_int16(text_value(s.nodes_text));
  if (s.switches.dropfile) s.drop_path = *s.switches.dropfile;
}

// With DROPFILE= the node needs no line of its own, so any node of the board
// may start the door (boards number their connections without a bound); a
// node below 1 is still one nobody has set.
bool node_known(const Settings& s) {
  // Nodes count from 1: NODE=-1 is as unknown as NODE=0.
  if (session().node_number < 1) return false;
  return s.switches.dropfile || session().node_number <= session().node_count;
}

void check_node(const Settings& s) {
  if (node_known(s)) return;
  SENDTEXT("\a");
  report_start_failure("\r\nCan't find node" + number_text(session().node_number) + ". There are" +
                           number_text(session().node_count) + " nodes in the system. Which Node?\r\n" +
                           "Command Line Format: FILENAME NODE=x\r\n" +
                           "Change x to the proper node number, 1=Single Node\r\n\r\n",
                       "node" + number_text(session().node_number) + " is not set up for it", Pause::KeyEnds);
  end_program();
}

// A slash separates directories as well as a backslash does. The board's
// DROPFILE= names the file as the board wrote it, so there the name chooses
// its reader in any letter case, and a bare name is in the current directory.
void split_drop_path(Settings& s) {
  size_t sep = s.drop_path.find_last_of("\\/");
  if (sep == std::string::npos && !s.switches.dropfile)
    throw RunTimeError{errors::kIllegalFunctionCall, "drop path without a directory", kExitSetupFailed};
  session().drop_dir = sep == std::string::npos ? std::string(".") : s.drop_path.substr(0, sep);
  s.drop_name = sep == std::string::npos ? s.drop_path : s.drop_path.substr(sep + 1);
  if (s.switches.dropfile) s.drop_name = to_upper(s.drop_name);
  if (s.drop_name.find("DORINFO") != std::string::npos) s.drop_name = "DORINFO";
}

void check_bbs_name() {
  if (!session().bbs_name.empty()) return;
  CLEARWINDOW();
  report_start_failure("\aBBS Name Not found! Please use DALVSET.EXE to set up your system!\r\n",
                       "its set-up is not finished", Pause::KeyEnds);
  end_program();
}

// Where the sysop mends the drop file's name: the command line's DROPFILE=,
// or the node's line in DALVANE.INI.
std::string drop_statement(const Settings& s) {
  if (s.switches.dropfile) return "the door's command line: DROPFILE=" + s.drop_path;
  return "DALVANE.INI file statement: node" + std::to_string(session().node_number) + "=" + s.drop_path;
}

void prepare_texts() {
  session().crlf = "\r\n";
  session().expired_text = session().crlf + session().crlf + "Your time has expired..." + session().crlf;
  session().warn_text = session().crlf + "You have less than 5 minutes left!" + session().crlf + session().crlf;
  session().ansi_cls = std::string(ansi::kReset) + ansi::kClearScreen;
  session().page_lines = 0;
  session().time_warning = TimeWarning::NotArmed;
}

// Boards on Linux write DOOR32.SYS in lower case: only this name is taken in
// any case, the classic names stay exact.
bool is_door32(const std::string& name) { return to_upper(name) == "DOOR32.SYS"; }

int16_t read_door32_file(Settings& s) {
  if (read_door32(s.drop_path, s.handed) != 0) return 1;
  reach().handed = s.handed;
  int type = s.handed.comm_type;
  if (type >= 0 && type <= 2) return 0;
  report_start_failure("\r\n\r\nConfiguration Error.  Unknown comm type " + std::to_string(type) + " in\r\n" +
                           s.drop_path + "\r\n0 is local, 1 a serial handle, 2 a telnet socket.\r\n",
                       "the board's drop file names a line it cannot use", Pause::None);
  LEAVE(kExitSetupFailed);
}

int16_t read_drop_file(Settings& s) {
  const std::string& name = s.drop_name;
  if (is_door32(name)) return read_door32_file(s);
  if (name == "DOOR.SYS") return read_doorsys(s.drop_path);
  if (name == "SFDOORS.DAT") return read_sfdoors(s.drop_path);
  if (name == "CHAIN.TXT") return read_chaintxt(s.drop_path);
  if (name == "DORINFO") return read_dorinfo(s.drop_path);
  if (name == "PCBOARD.SYS") return read_pcbsys() == 0 ? read_pcbuser() : 1;
  std::string where = s.switches.dropfile ? "the door's command line: DROPFILE=" + s.drop_path
                                          : "DALVANE.INI file statement: bbs data=" + name;
  report_start_failure("\r\n\r\nConfiguration Error.  Check " + where + "\r\n",
                       "it cannot read the kind of drop file it was given", Pause::None);
  LEAVE(kExitSetupFailed);
}

void read_caller(Settings& s) {
  if (s.switches.pcboard_data) s.drop_name = "PCBOARD.SYS";
  if (read_drop_file(s) == 0) return;
  SENDTEXT("\a");
  hw::close_all_files();
  report_start_failure("\r\n\r\nCould Not Read " + s.drop_path + "\r\nPlease check " + drop_statement(s) + "\r\n",
                       "the board's drop file for it cannot be read", Pause::KeyEnds);
  LEAVE(kExitSetupFailed);
}

void second_pass(Settings& s) {
  session().port_irq = 0;
  session().port_base = 0;
  std::string port_key = "COMPORT" + std::to_string(session().com_port);
  std::string node = "NODE" + std::to_string(session().node_number);
  for_each_config_line([&](const std::string& raw) {
    std::string line = to_upper(raw);
    if (line.find(port_key) != std::string::npos) {
      // A device path runs to the end of its line: IRQ= and BASE= are only
      // looked for in front of it.
      size_t device = line.find("DEVICE=");
      std::string settings = line.substr(0, device);
      size_t irq = settings.find("IRQ=");
      if (irq != std::string::npos) session().port_irq = to_int16(text_value(settings.substr(irq + 4)));
      // The set-up program writes the base with a leading 0 (BASE=02E8): the
      // character after BASE= is passed over unread, whatever it is.
      size_t base = settings.find("BASE=");
      if (base != std::string::npos)
        session().port_base = to_int16(hex_value(base + 6 <= settings.size() ? settings.substr(base + 6) : ""));
      // The device keeps the case it was written in.
      if (device != std::string::npos && session().com_port >= 1 && session().com_port <= 4)
        session().com_device[session().com_port] = trim_right(raw.substr(device + 7));
    }
    ini_value(line, node + " LOCK=", s.lock_text);
    ini_value(line, node + " BAUD=", s.baud_text);
  });
  if (s.lock_text == "LOCKED") session().port_baud = to_int32(speed_value(s.baud_text));
}

[[noreturn]] void socket_switch_refused(const std::string& value, const std::string& why) {
  report_start_failure("\r\n\r\nConfiguration Error.  SOCKET=" + value + " is " + why + ":\r\n" +
                           "the door takes the caller's socket by its number, or connects only to\r\n" +
                           "127.x.x.x:port, [::1]:port or localhost:port on this machine.\r\n",
                       "its command line names a line it may not use", Pause::None);
  LEAVE(kExitSetupFailed);
}

// SOCKET= names the caller's open socket by its number, or, for a board that
// offers the caller on a port of its own, that port: 127.0.0.1:<port> or
// localhost:<port>. Anything not on this machine is refused before a
// connection is tried (the caller's line must not lead out of it), and so is
// a value that is neither, rather than taken as socket 0.
void take_socket_switch(Settings& s) {
  const std::string& value = *s.switches.socket;
  if (value.empty()) socket_switch_refused(value, "without a value");
  if (value.find_first_of(":[") != std::string::npos) {
    std::string why = hw::parse_loopback_port(value, s.port);
    if (!why.empty()) socket_switch_refused(value, why);
    s.port_text = value;
  } else if (value.find_first_not_of("0123456789") == std::string::npos) {
    s.handle = to_int32(text_value(value));
  } else {
    socket_switch_refused(value, "neither a socket's number nor a port");
  }
}

// The switches come first, then what the drop file hands over. A line handed
// over is the caller's whatever port the drop file names: boards write COM0:
// for a caller who is not on a serial line at all.
void choose_line(Settings& s) {
  if (s.switches.stdio) {
    s.line = LineKind::Stdio;
  } else if (s.switches.socket) {
    s.line = LineKind::Socket;
    take_socket_switch(s);
  } else if (s.handed.comm_type == 1 || s.handed.comm_type == 2) {
    s.line = s.handed.comm_type == 1 ? LineKind::SerialHandle : LineKind::Socket;
    s.handle = s.handed.handle;
  }
  if (s.line != LineKind::Port) session().local_mode = false;
}

// CHARSET=UTF8 and CHARSET=CP437 are the long forms of UTF8 and of nothing
// said; where both are given, CHARSET= decides.
void choose_charset(Settings& s) {
  const std::optional<std::string>& word = s.switches.charset;
  if (!word) {
    s.charset = s.switches.utf8 ? Charset::Utf8 : Charset::Pc;
  } else if (*word == "AUTO") {
    s.charset = Charset::Ask;
  } else if (*word == "UTF8") {
    s.charset = Charset::Utf8;
  } else if (*word == "CP437") {
    s.charset = Charset::Pc;
  } else {
    report_start_failure("\r\n\r\nConfiguration Error.  CHARSET=" + *word + " is not known:\r\n" +
                             "CHARSET=AUTO asks the caller's terminal; CHARSET=UTF8 and CHARSET=CP437 name it.\r\n",
                         "its command line has an error", Pause::None);
    LEAVE(kExitSetupFailed);
  }
}

// Standard I/O is then nobody's: without a caller there, the sysop has no view
// and no keyboard either, and the door would wait for ever.
void check_stdio_is_remote(const Settings& s) {
  if (!s.switches.stdio) return;
  report_start_failure(
      "\r\n\r\nConfiguration Error.  STDIO needs a caller on standard I/O,\r\nbut this is a LOCAL session.\r\n",
      "its set-up has an error", Pause::None);
  LEAVE(kExitSetupFailed);
}

std::string hex_text(long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%lX", value);
  return text;
}

std::string line_name(const Settings& s) {
  switch (s.line) {
    case LineKind::SerialHandle: return "serial handle" + number_text(s.handle);
    case LineKind::Socket:
      if (!s.port_text.empty()) return "socket " + s.port_text;
      return "socket handle" + number_text(s.handle);
    case LineKind::Stdio: return "standard I/O";
    case LineKind::Port: break;
  }
  return "com port" + number_text(session().com_port);
}

[[noreturn]] void line_failed(const Settings& s) {
  session().local_mode = true;
  std::string text = "\r\n\r\nCould Not Initialize Communications Port\r\n\r\nThe line is " + line_name(s) + ".\r\n";
  SENDTEXT(text);
  hw::close_all_files();
  log_start_failure(text);
  throw ProgramEnd{kExitSetupFailed};
}

// A serial device the board opened, programmed as COMPARAMS programs a port:
// eight bits, no parity, at the port speed.
std::unique_ptr<hw::Line> serial_handle(int fd) {
  if (session().port_baud <= 0) return nullptr;
  auto line = hw::serial_from_fd(fd);
  int divisor = static_cast<int>(115200 / std::min<int32_t>(session().port_baud, 115200));
  if (line && !hw::serial_program(*line, 8, false, divisor)) line.reset();
  return line;
}

// UTF-8 goes in front of the line, after the question to the terminal when
// it is to be asked.
void settle_charset(const Settings& s) {
  if (s.charset == Charset::Utf8 || (s.charset == Charset::Ask && caller_reads_utf8()))
    hw::comm_wrap(hw::utf8_filter);
}

// Whether the caller's socket carries telnet. A board that relays its
// caller's bytes to the door over a socket of its own has decoded telnet
// already, and the door's telnet offers would reach the caller as glyphs
// (Synchronet's DOOR32 socket is such a relay). So a socket DOOR32.SYS hands
// over is plain bytes unless the board is one known to hand over its caller's
// own telnet connection (Mystic). A socket named on the command line is
// telnet, as a front end's raw connection is. TELNET and NOTELNET decide
// outright.
bool speaks_telnet(const Settings& s) {
  if (s.switches.notelnet) return false;
  if (s.switches.telnet || s.switches.socket) return true;
  return to_upper(s.handed.board).find("MYSTIC") != std::string::npos;
}

void attach_line(const Settings& s) {
  std::unique_ptr<hw::Line> line;
  switch (s.line) {
    case LineKind::SerialHandle: line = serial_handle(s.handle); break;
    case LineKind::Socket:
      line = s.port_text.empty() ? hw::socket_line(s.handle) : hw::socket_line_connect(s.port);
      if (line && speaks_telnet(s)) line = hw::telnet_filter(std::move(line));
      break;
    case LineKind::Stdio:
      // A board's standard I/O may bring its console's line ends and the
      // contents of its caller's telnet subnegotiations.
      line = hw::stdio_line();
      if (line) line = hw::stdio_keys_filter(std::move(line));
      break;
    case LineKind::Port: break;
  }
  if (!line) line_failed(s);
  // A socket's or standard I/O's speed in the drop file is the board's
  // fiction: the line is paced by what it takes, not by that number.
  hw::comm_attach(std::move(line));
  settle_charset(s);
}

[[noreturn]] void port_failed() {
  session().local_mode = true;
  std::string text = "\r\n\r\nCould Not Initialize Communications Port\r\n\r\nCOM PORT #   =" +
                     number_text(session().com_port) + "\r\n";
  if (session().port_irq != 0) text += "\r\nIRQ LINE     =" + number_text(session().port_irq) + "\r\n";
  if (session().port_base != 0)
    text +=
        "\r\nBASE ADDRESS = " + hex_text(session().port_base) + " (" + std::to_string(session().port_base) + ")\r\n";
  // The likeliest cause today: a board that gives its doors the caller on
  // standard I/O, whose drop file names a port all the same.
  text += "\r\nA board that runs its doors on standard I/O needs STDIO\r\non the door's command line.\r\n";
  SENDTEXT(text);
  hw::close_all_files();
  // Nobody reads this screen on a board that starts the door in the background.
  log_start_failure(text);
  throw ProgramEnd{kExitSetupFailed};
}

void open_port(const Settings& s) {
  if (session().local_mode) return;
  // The restart after the editor finds the line open this run: programmed,
  // behind its filters, with what the caller typed ahead.
  if (hw::comm_is_open()) return;
  if (s.line != LineKind::Port) {
    attach_line(s);
    return;
  }
  if (session().port_irq == 0 && session().port_base == 0) {
    if (session().com_port == 3) session().port_irq = 4, session().port_base = 0x3E8;
    if (session().com_port == 4) session().port_irq = 3, session().port_base = 0x2E8;
  }
  if (session().com_port < 3) session().port_irq = 0, session().port_base = 0;
  if (session().com_port >= 1 && session().com_port <= 4 && !session().com_device[session().com_port].empty())
    hw::comm_set_device(session().com_port - 1, session().com_device[session().com_port]);
  // A speed of 0 cannot program the line; the driver's speed is 16 bits.
  if (session().port_baud <= 0) port_failed();
  uint16_t speed = static_cast<uint16_t>(std::min<int32_t>(session().port_baud, 65535));
  if (COMOPEN(static_cast<int16_t>(session().com_port - 1), speed, session().port_irq,
              static_cast<uint16_t>(session().port_base)) != 0)
    port_failed();
  if (COMPARAMS(0, 8) != 0) {
    COMCLOSE();
    port_failed();
  }
  settle_charset(s);
}

std::string report_number(long value) { return number_text(value) + " "; }

void print_report(const Settings& s) {
  CLEARWINDOW();
  // The report is for the sysop alone, whoever is on the line.
  hw::write_local("\a");
  auto line = [](const std::string& text) { hw::write_local(ansi::kBrightYellow + text + "\r\n"); };
  if (!session().door_title.empty()) line("Door              : " + session().door_title);
  line("Dalvane Directory : " + session().home_dir);
  line("BBS Drop File     : " + s.drop_path);
  line("BBS Type          : " + session().bbs_type);
  line("BBS Name          : " + session().bbs_name);
  line("");
  line("There are" + report_number(session().node_count) + "nodes in the system. This is node" +
       number_text(session().node_number) + ".");
  if (session().local_mode) {
    line("This door is running in LOCAL mode.");
  } else if (s.line != LineKind::Port) {
    bool telnet = s.line == LineKind::Socket && speaks_telnet(s);
    line("This door is running on " + line_name(s) + (telnet ? " (telnet)." : "."));
    line("Remote modem is connected at" + report_number(session().caller_baud) + ".");
  } else {
    line("This door is running on com port" + report_number(session().com_port) + "at" +
         report_number(session().port_baud) + "baud." + (s.lock_text == "LOCKED" ? " (Comport LOCKED)" : ""));
    line("Remote modem is connected at" + report_number(session().caller_baud) + ".");
    if (session().port_irq != 0)
      line("The port IRQ is" + report_number(session().port_irq) + ", the port base address is" +
           hex_text(session().port_base));
    if (session().com_port >= 1 && session().com_port <= 4 && !session().com_device[session().com_port].empty())
      line("The port device is " + session().com_device[session().com_port]);
  }
  if (s.handed.seconds_left > 0)
    line("The time left in DOOR32.SYS is in seconds: " + std::to_string(s.handed.seconds_left) + ", taken as " +
         std::to_string(session().minutes_granted) + " minutes.");
  if (!session().local_mode) {
    bool utf8 = dynamic_cast<hw::Utf8Filter*>(hw::comm_line()) != nullptr;
    std::string asked = s.charset == Charset::Ask ? " (asked at the start)" : "";
    if (utf8 || !asked.empty())
      line(std::string("The caller's terminal gets ") + (utf8 ? "UTF-8" : "the PC character set") + asked + ".");
  }
  line(std::string("Color mode is ") + (session().ansi_mode == 1 ? "on." : "off."));
  if (!s.switches.unknown.empty()) {
    std::string words;
    for (const std::string& w : s.switches.unknown) words += (words.empty() ? "" : " ") + w;
    line("Ignored switches  : " + words);
  }
  pause_or_key(5);
}

}  // namespace

namespace {

std::unique_ptr<hw::Line> line_to_reach() {
  const Switches& sw = reach().switches;
  if (sw.stdio) return hw::stdio_line();
  if (sw.socket) {
    const std::string& value = *sw.socket;
    if (value.find_first_of(":[") == std::string::npos) {
      bool a_number = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
      return a_number ? hw::socket_line(to_int32(text_value(value))) : nullptr;
    }
    hw::LoopbackPort port{};
    if (!hw::parse_loopback_port(value, port).empty()) return nullptr;
    return hw::socket_line_connect(port, 3.0);
  }
  if (reach().handed.comm_type == 2) return hw::socket_line(reach().handed.handle);
  return nullptr;
}

}  // namespace

bool tell_caller_door_unavailable(const std::string& why) {
  std::string title = session().door_title.empty() ? std::string("door") : session().door_title;
  std::string text = "\r\nSorry, the " + title + " is not available now: " + why + ".\r\n";
  if (hw::comm_is_open()) {
    if (session().local_mode) return false;
    try {
      SENDRAW(text);
      hw::comm_flush();
    } catch (ProgramEnd&) {
      return false;
    }
    return !hw::comm_carrier_lost();
  }
  std::unique_ptr<hw::Line> line = line_to_reach();
  if (!line) return false;
  bool sent = line->send(text);
  line->release();
  return sent;
}

std::string directory_of(const std::string& path) {
  size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

void initialize(const Switches& switches) {
  session().routine_name = "initialize";
  session().local_mode = true;
  SETLOCAL(&session().local_mode);
  hw::comm_set_carrier_handler(CARRIER);
  Settings s(switches);
  reach() = CallerReach{switches, {}};
  door_state().caller_on_stdio = switches.stdio;

  find_config_file();
  // Known before anything can fail, so that every error report goes to the
  // door directory's ERROR.LOG (NODE=99999 is an overflow).
  session().home_dir = directory_of(session().config_path);
  take_node_number(s);
  first_pass(s);
  check_node(s);
  split_drop_path(s);
  check_bbs_name();
  prepare_texts();

  CLEARALL();
  SENDTEXT(ansi::kBrightYellow);
  CURSORSHAPE(1);
  start_call_clock();

  bool local = session().bbs_type == "LOCAL" || switches.local;
  if (local) {
    session().local_mode = true;
    session().bbs_type = "LOCAL";
    // A local session opens no line, whatever the command line names: its
    // failures are the sysop's alone.
    reach() = CallerReach{};
    check_stdio_is_remote(s);
    // A local session uses no socket, but a SOCKET= that could not be used
    // is still a mistake in the board's command line.
    if (s.switches.socket) take_socket_switch(s);
  } else {
    read_caller(s);
    choose_line(s);
    choose_charset(s);
  }
  second_pass(s);
  open_port(s);
  STATUS(0);
  NOBREAK();
  clear_screen();
  if (local) {
    session().ansi_mode = switches.color_off ? 0 : 1;
  }
  if (switches.status) print_report(s);
  hw::file_open(kConfigFile, session().config_path, hw::FileMode::Input);
}
