/*
 * Lets a test work with a real FTN tosser: it finds installed programs, writes crashmail's
 * configuration with the directories it names, and runs crashmail on it. The path
 * write_crashmail_prefs returns is what run_crashmail takes, so the writing comes first. A helper
 * picks a free TCP port on the loopback address.
 */
#include "support/ftn_tools.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dalvset/dalvset_run.h"

namespace fs = std::filesystem;

namespace testing_support {

std::string ftn_program(const std::string& name) {
  // The first directory with an executable of that name wins; an empty string means none has it.
  for (const char* dir : {"/usr/bin/", "/usr/sbin/", "/usr/local/bin/", "/usr/local/sbin/"}) {
    std::string path = std::string(dir) + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

std::string write_crashmail_prefs(const Tosser& t) {
  // The names are joined straight on, so t.dir must end in a slash.
  for (const std::string& d : {t.dir + "tmp", t.dir + "pkt", t.dir + "bad", t.dir + "netmail", t.inbound, t.outbound})
    fs::create_directories(d);
  std::string p;
  p += "SYSOP \"Sysop\"\n";
  p += "LOGFILE \"" + t.dir + "crashmail.log\"\nLOGLEVEL 5\n";
  p += "DUPEFILE \"" + t.dir + "dupes\" 1000\nDUPEMODE BAD\nLOOPMODE LOG\n";
  p += "MAXPKTSIZE 50\nMAXBUNDLESIZE 100\n";
  // The zone is what stands before the colon: 21:1/100 gives 21.
  p += "DEFAULTZONE " + t.aka.substr(0, t.aka.find(':')) + "\n";
  p += "INBOUND \"" + t.inbound + "\"\nOUTBOUND \"" + t.outbound + "\"\n";
  p += "TEMPDIR \"" + t.dir + "tmp\"\nCREATEPKTDIR \"" + t.dir + "tmp\"\nPACKETDIR \"" + t.dir + "pkt\"\n";
  p += "STATSFILE \"" + t.dir + "crashmail.stats\"\n";
  p += "CHECKSEENBY\nPATH3D\nMSG_HIGHWATER\nJAM_HIGHWATER\n";
  p += "AKA " + t.aka + "\nDOMAIN \"fsxnet\"\n";
  for (const auto& [address, password] : t.nodes) p += "NODE " + address + " \"\" \"" + password + "\"\n";
  p += "NETMAIL \"NETMAIL\" " + t.aka + " MSG \"" + t.dir + "netmail\"\n";
  p += "AREA \"BAD\" " + t.aka + " MSG \"" + t.dir + "bad\"\n";
  for (const TosserArea& a : t.areas) {
    // A MSG area is itself a directory; for another base the path names files, so just its parent
    // is made.
    if (a.base == "MSG") fs::create_directories(a.path);
    else fs::create_directories(fs::path(a.path).parent_path());
    p += "AREA \"" + a.tag + "\" " + t.aka + " " + a.base + " \"" + a.path + "\"\n";
    // The links go on one line right after their area's; an area without links gets none.
    if (!a.links.empty()) {
      p += "EXPORT";
      for (const std::string& l : a.links) p += " " + l;
      p += "\n";
    }
  }
  std::string path = t.dir + "crashmail.prefs";
  // The unnamed stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path) << p;
  return path;
}

ToolRun run_crashmail(const std::string& prefs, const std::string& command) {
  dalvset_testing::Finished f = dalvset_testing::run_program({ftn_program("crashmail"), "SETTINGS", prefs, command});
  // Standard output comes first, then standard error, whatever order they were written in.
  return {f.status, f.out + f.err};
}

int free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 has the kernel choose a free one, which getsockname reads back. The socket is closed
  // before returning, so the number is not reserved: use it soon. A failure gives -1.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

}  // namespace testing_support
