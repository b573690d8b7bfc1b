/*
 * Holds the table from which both the lines of DALVANE.INI and the key list of the door's manual
 * page are made. A row of kKeys joins the page's entries, the file's comment and a function that
 * writes key lines from InitSettings. For the file, written_with() tells whether a row suits the
 * settings and paragraph_lines() gives its text; the second does not ask the first, so the caller
 * must. For the page, dalvane_keys_roff() goes through the whole table whatever the settings. The
 * order of the rows is the order in both outputs.
 */
#include "dalvset/dalvset_init_keys.h"

#include <algorithm>

namespace {

// ---------------------------------------------------------------------------
// What the page says of each key. Roff: a line starting with . is a request,
// \- a hyphen, \(12 the one-half sign.

constexpr KeyOnPage kBbsName[] = {
    {"BBS NAME=<name>", "The board's name; the door does not start without one.\n"},
};

// A roff text must end in a newline: dalvane_keys_roff() puts the next .TP right behind it, and
// roff knows a request only at the start of a line. For the same reason no line of plain text may
// begin with a dot or an apostrophe.
constexpr KeyOnPage kBbsType[] = {
    {"BBS TYPE=<type>",
     ".B LOCAL\n"
     "makes every start a local session;\n"
     ".B VEX\n"
     "turns on that board's single\\-node rule; any other text is shown in the\n"
     "report.\n"},
};

constexpr KeyOnPage kNodes[] = {
    {"NODES=<n>", "How many nodes the board has.\n"},
};

// .IR and .BR set their arguments in two alternating fonts and join them without a blank, so "n
// 's" prints an italic n with a roman 's, and the punctuation after a bold word stays roman. The
// quotes in the last line keep DROP FILES one argument.
constexpr KeyOnPage kNodeDrop[] = {
    {"NODE<n>=<path>",
     "The full path of node\n"
     ".IR n 's\n"
     "drop file, for a start without\n"
     ".BR DROPFILE= ;\n"
     "its name chooses how the file is read (see\n"
     ".BR \"DROP FILES\" ).\n"},
};

constexpr KeyOnPage kPlayerName[] = {
    {"PLAYER NAME=<which>",
     "The player's name where a drop file carries both an alias and a real name\n"
     "(DOOR32.SYS lines 7 and 6, CHAIN.TXT lines 2 and 3, a DOOR.SYS with line 36\n"
     "beside line 10):\n"
     ".BR ALIAS ,\n"
     "the default, takes the alias where there is one, so that a caller has one\n"
     "place in the top ten whichever drop file the board wrote, and an alias board\n"
     "publishes no real names;\n"
     ".B REAL\n"
     "takes the real name. DOOR.SYS without line 36, SFDOORS.DAT, DORINFO and\n"
     "PCBOARD.SYS carry one name.\n"},
};

// Two entries for one paragraph of the file: node_speed_lines() writes both keys under a single
// comment, while the page gives each its own tagged paragraph.
constexpr KeyOnPage kNodeSpeed[] = {
    {"NODE<n> LOCK=LOCKED",
     "Lock node\n"
     ".IR n 's\n"
     "port speed to its\n"
     ".BR BAUD= .\n"},
    {"NODE<n> BAUD=<speed>", "The locked port speed.\n"},
};

constexpr KeyOnPage kPortDevice[] = {
    {"COMPORT<c> DEVICE=<path>",
     "The serial device of COM\n"
     ".IR c ;\n"
     "without it COM1 to COM4 are\n"
     ".I /dev/ttyS0\n"
     "to\n"
     ".IR /dev/ttyS3 .\n"
     "The door reads a port's line even behind\n"
     ".BR REM .\n"},
};

// By the rule in this text, BASE=02E8 is read as 2E8. Without the 0 in front, the 2 would be the
// character passed over and E8 would be left.
constexpr KeyOnPage kPortIrqBase[] = {
    {"COMPORT<c> IRQ=<irq> BASE=<base>",
     "The classic interrupt line and base address of COM\n"
     ".IR c ,\n"
     "shown in the report. The base is the hexadecimal address with a 0 before\n"
     "it, such as\n"
     ".BR BASE=02E8 :\n"
     "the character right after\n"
     ".B BASE=\n"
     "is passed over.\n"},
};

constexpr KeyOnPage kGameOver[] = {
    {"trovell game over=<n>", "Misses after which a quiz ends.\n"},
};

constexpr KeyOnPage kEditorLevel[] = {
    {"trovell editor level=<n>",
     "The lowest access level that may edit the questions; 1 starts the editor at\n"
     "once.\n"},
};

constexpr KeyOnPage kBulletin[] = {
    {"trovell bulletin=<path>",
     "A file the door writes the top ten into after every change of the table, for\n"
     "the board's bulletins: ANSI in the door's colours and frame when the name ends\n"
     "in\n"
     ".B .ANS\n"
     "(any case), plain text otherwise. A path not starting with\n"
     ".B /\n"
     "is below the door directory.\n"},
};

// The keys in the list stand in .RB lines, so that the opening bracket and the commas are roman
// and the keys bold. A key with a blank in it needs its quotes, or its words would alternate
// between the fonts.
constexpr KeyOnPage kLeague[] = {
    {"trovell league=<name>",
     "The league the board is in. With it, the main menu has\n"
     ".B [N]etwork top ten\n"
     "beside the board's own, shown from\n"
     ".IR TROVELL/LEAGUE.SCR ;\n"
     "without it, the menu is as it always was. The league's other keys\n"
     ".RB ( \"trovell league address=\" ,\n"
     ".BR transport= ,\n"
     ".BR uplink= ,\n"
     ".BR outbound= ,\n"
     ".BR filebox= ,\n"
     ".BR area= ,\n"
     ".BR password= ,\n"
     ".BR inbox= ,\n"
     ".BR title= ,\n"
     ".BR \"places sent=\" ,\n"
     ".BR \"coordinator key=\" )\n"
     "are read by\n"
     ".BR dalvset (8),\n"
     "which describes them.\n"},
};

constexpr KeyOnPage kLowGlyphs[] = {
    {"trovell low glyphs=OFF",
     "Draws the quiz frame's diamonds and arrows, the PC glyphs of the control codes\n"
     "04h and 10h, as small squares (FEh) and double arrows (AFh), for a board that\n"
     "translates its doors' PC characters for UTF\\-8 callers but passes control\n"
     "codes on as they are (ENiGMA\\(12: see its guide in the README). Any other\n"
     "value, or none, keeps them.\n"},
};

// ---------------------------------------------------------------------------
// The key lines dalvset init writes for the settings.

void node_lines(const InitSettings& s, std::vector<std::string>& out) {
  // The pattern must be filled in by now: an empty s.drop would give "NODE1=" without a path. With
  // /bbs/node{n}/DOOR.SYS and two nodes the lines are NODE1=/bbs/node1/DOOR.SYS and
  // NODE2=/bbs/node2/DOOR.SYS.
  for (int n = 1; n <= s.nodes; ++n) out.push_back("NODE" + std::to_string(n) + "=" + node_drop(s.drop, n));
}

void node_speed_lines(const InitSettings& s, std::vector<std::string>& out) {
  // UNLOCKED leaves the speed to the drop file, so the BAUD= value has no effect until a sysop
  // changes the line above it to LOCKED. It is written so that both keys are there to edit.
  for (int n = 1; n <= s.nodes; ++n) {
    out.push_back("NODE" + std::to_string(n) + " LOCK=UNLOCKED");
    out.push_back("NODE" + std::to_string(n) + " BAUD=38400");
  }
}

// A drop file names at most COM4, so no node needs a fifth port's line.
void port_device_lines(const InitSettings& s, std::vector<std::string>& out) {
  // COM ports count from 1 and the ttyS devices from 0, hence n - 1. Six nodes still give four
  // lines, COMPORT1 with /dev/ttyS0 to COMPORT4 with /dev/ttyS3; two nodes give two.
  for (int n = 1; n <= std::min(s.nodes, 4); ++n)
    out.push_back("COMPORT" + std::to_string(n) + " DEVICE=/dev/ttyS" + std::to_string(n - 1));
}

// The league's keys are offered behind REM: off until the sysop joins one.
void league_lines(const InitSettings& s, std::vector<std::string>& out) {
  // The list holds plain key lines and the loop puts REM before each, so a line added here is
  // switched off without further care. The values are samples for the sysop to replace.
  for (const char* line : {"trovell league=SHOWBIZ", "trovell league transport=tic", "trovell league address=21:3/110",
                           "trovell league uplink=21:3/100", "trovell league outbound=/var/spool/ftn/outbound",
                           "trovell league area=TRV_LEAGUE", "trovell league password=",
                           "trovell league inbox=/srv/bbs/files/trv_league"})
    out.push_back(std::string("REM ") + line);
  // Outside the list because its value comes from the settings: the board's own name is offered as
  // its title in the league.
  out.push_back("REM trovell league title=" + s.bbs_name);
  out.push_back("REM trovell league places sent=100");
  out.push_back("REM trovell league coordinator key=");
}

// A row without page entries adds nothing to the manual, and one without a line function writes
// its comment alone. The line functions are lambdas without captures, which is what lets them turn
// into the plain function pointers of KeyLines and stand in a constexpr table. A comment needs no
// newline at its end, unlike the page's roff texts.
constexpr DalvaneKey kKeys[] = {
    {{},
     "DALVANE.INI: the door system's configuration, read by its doors on every\n"
     "node. dalvset init wrote it; edit it with any text editor.\n"
     "The door finds a key anywhere in a line, in any letter case; the value\n"
     "runs to the end of the line. When a key stands on several lines the last\n"
     "one counts. A line starting with REM is a comment."},
    {kBbsName,
     "The board's name, shown in the door's STATUS report. The door does not\n"
     "start without it.",
     [](const InitSettings& s, std::vector<std::string>& out) { out.push_back("BBS NAME=" + s.bbs_name); }},
    {kBbsType,
     "The kind of board. LOCAL makes every start a local session at this\n"
     "console: no drop file, no caller's line, no time limit. VEX turns on that\n"
     "board's rule that a system without DUMMYLOK.DAT in the board's main\n"
     "directory has one node. Any other text is only shown in the report.",
     [](const InitSettings& s, std::vector<std::string>& out) { out.push_back("BBS TYPE=" + s.bbs_type); }},
    {kNodes,
     "How many nodes the board has. A door started for a node number above\n"
     "this one (or for node 0) shows why and does not start.",
     [](const InitSettings& s, std::vector<std::string>& out) { out.push_back("NODES=" + std::to_string(s.nodes)); },
     WrittenWith::node_lines},
    {kNodeDrop,
     "Each node's drop file: the full path of the file the board writes when it\n"
     "starts the door on that node. The file's name chooses how it is read:\n"
     "DOOR.SYS, DORINFO1.DEF (any DORINFO file), SFDOORS.DAT, CHAIN.TXT or\n"
     "PCBOARD.SYS written in upper case as here, DOOR32.SYS in any case; on the\n"
     "disk the file may have any case (door.sys is read as DOOR.SYS). The board\n"
     "starts the door for node 1 with the command line NODE=1, for node 2 with\n"
     "NODE=2, and so on. A board that names the drop file on the command line\n"
     "(DROPFILE= and its path) needs none of these lines.",
     node_lines, WrittenWith::node_lines},
    // In place of the two above: the node lines shown as they would be.
    {{},
     "The board names each run's drop file on the door's command line, as\n"
     "DROPFILE= and the file's full path (ENiGMA's {dropFilePath}, Synchronet's\n"
     "%f): any node may start the door, with any kind of drop file the door\n"
     "reads, and all share this directory and its score table. So there are\n"
     "no NODES= and NODE lines here; a NODE line would name a node's drop file\n"
     "for a start without DROPFILE=, as below:\n"
     "NODES=1\n"
     "NODE1=/bbs/node1/DOOR.SYS",
     nullptr, WrittenWith::dropfile_switch},
    {kPlayerName,
     "The player's name, where a drop file carries both the caller's alias and\n"
     "real name (DOOR32.SYS, CHAIN.TXT, the long DOOR.SYS): ALIAS, the default,\n"
     "takes the alias, so a caller has one name in the top ten whichever drop\n"
     "file the board wrote; REAL takes the real name.",
     [](const InitSettings&, std::vector<std::string>& out) { out.push_back("PLAYER NAME=ALIAS"); }},
    {kNodeSpeed,
     "Each node's port speed. With LOCKED after LOCK= the port always runs at\n"
     "the speed after BAUD=, for a modem kept at one rate; with anything else\n"
     "it runs at the speed the drop file gives.",
     node_speed_lines},
    {kPortDevice,
     "The serial device behind each COM port a drop file names: COM1 to COM4\n"
     "are /dev/ttyS0 to /dev/ttyS3 unless the port's line names another device,\n"
     "such as a USB adapter or one end of a pseudo-terminal. Such a line is the\n"
     "word COMPORT with the port's number right after it, a blank, DEVICE= and\n"
     "the path, as below.",
     port_device_lines},
    // Only described: the door reads a port's line even behind REM, so an
    // example line here would be in force.
    {kPortIrqBase,
     "The same kind of line can carry a port's classic interrupt line and base\n"
     "address, which the STATUS report shows and which change nothing else here:\n"
     "COMPORT with the port's number, then IRQ= with the number and BASE= with a\n"
     "0 before the hexadecimal address (the character right after BASE= is\n"
     "passed over), such as IRQ 5 and base 02E8 for the third port. Write it on\n"
     "a line of its own and never behind REM: the door reads the port's line\n"
     "even in a comment."},
    {kGameOver, "Trovell Quiz: a quiz ends after this many misses.",
     [](const InitSettings& s, std::vector<std::string>& out) {
       out.push_back("trovell game over=" + std::to_string(s.game_over));
     }},
    {kEditorLevel,
     "Trovell Quiz: the lowest access level that may edit the questions from\n"
     "the door's main menu. Keep it at the sysop's own level, above every\n"
     "caller's. To edit, log on to the board as the sysop (at its own console,\n"
     "or over telnet where it has no console log-on, as Synchronet on Linux)\n"
     "and open the door: the board gives it your level, and the menu shows Edit\n"
     "quiz database. A start with LOCAL on the command line has no caller and\n"
     "so no level. 0 lets every caller edit; 1 opens the editor at once, for\n"
     "every caller, instead of the menu.",
     [](const InitSettings& s, std::vector<std::string>& out) {
       out.push_back("trovell editor level=" + std::to_string(s.editor_level));
     }},
    {kBulletin,
     "Trovell Quiz: a file the door writes the top ten into after each change\n"
     "of the table, for the board's bulletins: ANSI when its name ends in .ANS,\n"
     "plain text otherwise; a path without a leading / is below this directory.\n"
     "To have one, take REM off the line below and give the path.",
     [](const InitSettings& s, std::vector<std::string>& out) {
       // s.dir ends with '/', so the name is joined to it directly: /bbs/door/ gives
       // /bbs/door/TROVELL.ANS. The ending .ANS means that taking REM off gives the bulletin in
       // ANSI.
       out.push_back("REM trovell bulletin=" + s.dir + "TROVELL.ANS");
     }},
    {kLeague,
     "Trovell Quiz league: this board's best players in one network top ten\n"
     "with the other boards of a league, carried by the board's FTN network.\n"
     "Off until trovell league= names the league; then the door's menu offers\n"
     "the network's table, and dalvset league sends and takes the records\n"
     "(dalvset league --help and the README tell how to join). Take REM off\n"
     "the lines you need and fill them in.",
     league_lines},
    {kLowGlyphs,
     "Trovell Quiz: OFF draws the quiz frame's diamonds and arrows, the PC\n"
     "glyphs of the control codes 04h and 10h, as small squares and double\n"
     "arrows, for a board that turns its doors' PC characters into UTF-8 for\n"
     "its callers but passes control codes on as they are: its UTF-8 callers\n"
     "would see nothing there (the README's board guides say which boards).",
     [](const InitSettings&, std::vector<std::string>& out) { out.push_back("trovell low glyphs=ON"); }},
};

// ---------------------------------------------------------------------------
// The page.

// A roff macro argument, quoted when it holds a blank.
std::string roff_argument(std::string_view text) {
  // Blanks separate the arguments of a roff macro, so " IRQ=" has to be quoted to keep its leading
  // blank on the page. The text itself must hold no double quote, which would end the argument
  // early.
  if (text.find(' ') == std::string_view::npos) return std::string(text);
  return "\"" + std::string(text) + "\"";
}

// The key in bold with its <words> in italics: .BI with the two alternating,
// or .B alone for a key written whole.
std::string roff_key(std::string_view key) {
  // The key is cut at its angle brackets into parts that alternate between plain text and <words>.
  // "COMPORT<c> IRQ=<irq>" gives COMPORT, c, " IRQ=" and irq, and so the line .BI COMPORT c "
  // IRQ=" irq. The macro changes font at each argument, so two <words> need some text between them
  // in the table, or the second would come out bold.
  std::vector<std::string> parts;
  // Must be settled before the loop, which eats the key from the front.
  bool starts_bold = key.empty() || key.front() != '<';
  while (!key.empty()) {
    size_t end = key.front() == '<' ? key.find('>') : key.find('<');
    if (key.front() == '<') {
      parts.push_back(roff_argument(key.substr(1, end - 1)));
      // The closing bracket is dropped together with the word. Without one, the rest of the key
      // counts as the word and the loop ends.
      key.remove_prefix(end == std::string_view::npos ? key.size() : end + 1);
    } else {
      parts.push_back(roff_argument(key.substr(0, end)));
      // The '<' found stays at the front, because the next turn tells by it that a word follows.
      key.remove_prefix(end == std::string_view::npos ? key.size() : end);
    }
  }
  // A key in one part has nothing to alternate with and takes the single-font macro: "trovell low
  // glyphs=OFF" becomes .B with one quoted argument. With more parts, the first letter of the
  // macro is the font of the first part.
  std::string macro = parts.size() == 1 ? (starts_bold ? ".B" : ".I") : (starts_bold ? ".BI" : ".IB");
  for (const std::string& part : parts) macro += " " + part;
  return macro + "\n";
}

}  // namespace

// The span points into a constant array that lives as long as the program, so callers may keep it.
std::span<const DalvaneKey> dalvane_keys() { return kKeys; }

// The two node forms exclude each other: for given settings either the NODES= and NODE rows are
// written or the paragraph that explains their absence, never both.
bool written_with(const DalvaneKey& key, const InitSettings& s) {
  switch (key.with) {
    case WrittenWith::node_lines:
      return !s.dropfile_switch;
    case WrittenWith::dropfile_switch:
      return s.dropfile_switch;
    // Rows that leave `with` at its default end up here. The switch has no default case, so a
    // compiler that checks enums can point out a new value that is not handled.
    case WrittenWith::any_settings:
      break;
  }
  return true;
}

// Builds one paragraph as separate lines, the comment first and the key lines behind it. Line ends
// are left to the caller, who chooses CR LF or anything else.
std::vector<std::string> paragraph_lines(const DalvaneKey& key, const InitSettings& s) {
  std::vector<std::string> out;
  // The loop has no step of its own: `at` moves past the newline at the end of the body. For
  // "a\nb" it takes 0 to 1, then 2 to 3, and stops at 4. An empty comment gives no REM line.
  for (size_t at = 0; at < key.comment.size();) {
    // The last line has no newline behind it, so find() returns npos and the minimum turns that
    // into the end of the text.
    size_t end = std::min(key.comment.find('\n', at), key.comment.size());
    out.push_back("REM " + std::string(key.comment.substr(at, end - at)));
    at = end + 1;
  }
  // Null for rows that only explain something, such as the file's heading or the IRQ= and BASE=
  // paragraph.
  if (key.lines) key.lines(s, out);
  return out;
}

std::string dalvane_keys_roff() {
  std::string roff;
  // written_with() is left out on purpose: the manual describes the keys for all boards, also
  // those a given board's file goes without. Rows without page entries fall through the inner
  // loop.
  for (const DalvaneKey& paragraph : kKeys)
    for (const KeyOnPage& key : paragraph.page) roff += ".TP\n" + roff_key(key.key) + std::string(key.roff);
  return roff;
}

std::string node_drop(const std::string& pattern, int node) {
  std::string out = pattern;
  // Searching again from the same place is enough, since the digits just put in cannot form
  // another {n}. A pattern with {n} twice has both replaced, as in /n{n}/d{n} to /n2/d2 for node
  // 2; one without it names the same file for all nodes.
  for (size_t at = out.find("{n}"); at != std::string::npos; at = out.find("{n}", at))
    out.replace(at, 3, std::to_string(node));
  return out;
}
