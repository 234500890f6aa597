#pragma once
// The matchmaking service's launch commands: a copy of the game started by the service to
// host or to join a game finds its command here. The service leaves the command with
// GRSetWaitingCmd; a copy started by the player finds none.

/// What a launch command asks of this copy.
enum class GRCommandKind {
  None,  ///< no command waits
  Host,  ///< host a game
  Join,  ///< join the game at an address
};

/// Leaves a command for the next GRCheckFileForCmd (None withdraws it); address (copied) is
/// the game to join. Clears the record of a closed hosted game.
void GRSetWaitingCmd(GRCommandKind kind, const char* address);
/// Whether a launch command waits.
bool GRCheckFileForCmd();
/// Takes the waiting command as the current one, for the questions below.
void GRGetWaitingCmd();
/// Whether the current command asks to host.
bool GRIsHostCmd();
/// Whether the current command asks to join.
bool GRIsJoinCmd();
/// The address of the current join command; "" when there is none. Lives until the next
/// GRGetWaitingCmd.
const char* GRGetJoinAddressStr();
/// Tells the service that the game this copy hosted has closed.
void GRHostClosed();
/// Whether GRHostClosed was called since the last GRSetWaitingCmd.
bool GRHostWasClosed();
