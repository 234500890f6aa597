#pragma once
// What the computer players' layer offers the match: the maker of computer players, and the
// proxy of the local player's economy bound into the application's global script state before
// the first step of a game. The composition root fills the match's slots with these.

struct SessionUpCalls;

/// The local player's proxy alone (tools that run matches without computer players); keeps
/// the script library "luacpu" in the program.
void aiFillLocalProxyUpCalls(SessionUpCalls& session);
/// The proxy and the maker of computer players (VR2CpuPlayer), and the makers of the computer
/// players' managers built so far (AiUpCalls).
void aiFillSessionUpCalls(SessionUpCalls& session);
