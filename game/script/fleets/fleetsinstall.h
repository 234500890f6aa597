#pragma once
// Puts the starting fleets where a match calls for them: the session's loadStartFleet reads
// the player's fleet file at the start position the match chose, and its focusOnFleet is the
// named call "CameraCommand::focusOnFleet".

struct SessionUpCalls;

/// Fills loadStartFleet and focusOnFleet.
void fleetsFillSessionUpCalls(SessionUpCalls& session);
/// The player's starting fleet from fleetFile at "StartPos<position>", gathered around its
/// first production ship; false (with the reason traced and kept in
/// PersistantData::LastError) when it does not load.
bool StartFleetLoad(int player, int position, const char* fleetFile);
