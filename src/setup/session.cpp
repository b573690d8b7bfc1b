#include "setup/session.h"

Session session;
std::string command_line;

void reset_session() { session = Session{}; }
