/*
 * Holds a launch command in two slots: GRSetWaitingCmd fills the waiting one, and GRGetWaitingCmd
 * copies it to the current one, which the host, join and address questions read.
 */
#include "platform/matchmaking.h"

#include <string>

namespace {

struct Command {
  GRCommandKind kind = GRCommandKind::None;
  std::string address;
};

Command& waiting() {
  static Command s_waiting;
  return s_waiting;
}

Command& current() {
  static Command s_current;
  return s_current;
}

bool s_hostClosed = false;

}  // namespace

void GRSetWaitingCmd(GRCommandKind kind, const char* address) {
  waiting().kind = kind;
  waiting().address = address ? address : "";
  s_hostClosed = false;
}

bool GRCheckFileForCmd() { return waiting().kind != GRCommandKind::None; }
// The copy leaves the waiting slot filled, so GRCheckFileForCmd stays true until None is set.
void GRGetWaitingCmd() { current() = waiting(); }
bool GRIsHostCmd() { return current().kind == GRCommandKind::Host; }
bool GRIsJoinCmd() { return current().kind == GRCommandKind::Join; }

const char* GRGetJoinAddressStr() {
  return current().kind == GRCommandKind::Join ? current().address.c_str() : "";
}

void GRHostClosed() { s_hostClosed = true; }
bool GRHostWasClosed() { return s_hostClosed; }
