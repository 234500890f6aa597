/*
 * Loads, saves and defaults the launcher's option record. Write and Read define one byte layout
 * and must change together, field for field. Reading builds a complete copy first and assigns it
 * only on success, so Reset can fall back to SetDefaults without meeting half a record. Saving
 * builds all bytes in memory, then swaps them in through ReplacementFile.
 */
#include "platform/gameoptions.h"

#include <vector>

#include "core/byteio.h"
#include "core/streams/replacementfile.h"
#include "base/tkconsole.h"
#include "base/tkfile.h"

namespace {

// Far more than two maps of any size the launcher makes; a larger file is not ours.
constexpr int MAX_FILE_BYTES = 1 << 20;

struct DefaultBinding {
  uint32_t key;  // Mac key code
  uint32_t pad;  // gamepad code
};

// The row number is the action number: row 0 binds action 0 to key 13 and pad code 2. Pad codes
// may repeat, as in rows 0 and 1.
constexpr DefaultBinding DEFAULT_BINDINGS[TKGameOptions::ACTIONS] = {
    {13, 2}, {1, 2},   {0, 1},   {2, 1},   {123, 18}, {124, 19}, {59, 11}, {12, 12},
    {49, 13}, {56, 14}, {48, 15}, {14, 16}, {15, 17},  {53, 0},   {36, 0},
};
constexpr uint32_t NO_KEY = 255;
constexpr uint32_t NO_PAD = 0;

// The order the defaults are bound in decides how many entries each map ends with.
constexpr unsigned long BOUND_IN_ORDER[] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 4, 5};

// Player 1 gets the table's codes. Player 2 gets the same set of actions, each bound to NO_KEY and
// NO_PAD, so both maps cover all 15 actions.
void bindDefaults(TKInputMap (&maps)[TKGameOptions::PLAYERS]) {
  TKInputMap& one = maps[0];
  TKInputMap& two = maps[1];
  for (unsigned long action : BOUND_IN_ORDER) one.Bind(action, TKID_Keyboard, DEFAULT_BINDINGS[action].key);
  for (unsigned long action : {13ul, 14ul}) one.Bind(action, TKID_Keyboard, DEFAULT_BINDINGS[action].key);
  for (unsigned long action : {13ul, 14ul}) one.Bind(action, TKID_Gamepad, DEFAULT_BINDINGS[action].pad);
  for (unsigned long action : {13ul, 14ul}) two.Bind(action, TKID_Keyboard, NO_KEY);
  for (unsigned long action : {13ul, 14ul}) two.Bind(action, TKID_Gamepad, NO_PAD);
  for (unsigned long action : BOUND_IN_ORDER) one.Bind(action, TKID_Gamepad, DEFAULT_BINDINGS[action].pad);
  for (unsigned long action : BOUND_IN_ORDER) two.Bind(action, TKID_Keyboard, NO_KEY);
  for (unsigned long action : BOUND_IN_ORDER) two.Bind(action, TKID_Gamepad, NO_PAD);
}

}  // namespace

void TKGameOptions::Write(ByteWriter& out) const {
  out.I32BE(resolutionIndex);
  out.U32BE(flags);
  out.U32BE(reserved);
  for (const TKInputMap& map : inputMaps) map.Write(out);
}

bool TKGameOptions::Read(ByteReader& in) {
  const int32_t index = in.I32BE();
  // Braced initialisers are evaluated left to right, so words[0] is the option word and words[1]
  // the reserved one, as in the file.
  const uint32_t words[2] = {in.U32BE(), in.U32BE()};
  TKInputMap maps[PLAYERS];
  for (TKInputMap& map : maps) {
    if (!map.Read(in)) return false;
  }
  // Checks the three leading words as well as the maps before any member is touched.
  if (!in.Ok()) return false;
  resolutionIndex = index;
  flags = words[0];
  reserved = words[1];
  for (int p = 0; p < PLAYERS; ++p) inputMaps[p] = std::move(maps[p]);
  return true;
}

bool TKGameOptions::Serialize(TKSERIALIZEMODE mode, TKFile& file) {
  if (mode == TKSM_Write) {
    ByteWriter out;
    Write(out);
    return WriteRecord(file, out);
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  // Ends at the first read that yields nothing or fails; whether the bytes collected make a whole
  // record is left to Read.
  for (int got; (got = file.Read(chunk, sizeof chunk)) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > MAX_FILE_BYTES) return false;
  }
  ByteReader in(bytes.data(), bytes.size());
  return Read(in);
}

VR2GameOptions::VR2GameOptions() : m_path(std::string(static_cast<const char*>(TKPath())) + "/.prefs") {}

void VR2GameOptions::SetDefaults() {
  resolutionIndex = 0;
  flags = LAUNCHER_FULL_SCREEN;
  reserved = 0;
  // Emptied first, so bindings from an earlier load do not remain among the defaults.
  for (TKInputMap& map : inputMaps) map.UnbindAll();
  bindDefaults(inputMaps);
}

void VR2GameOptions::Reset() {
  // A read replaces the whole record, or nothing of it.
  TKFile file;
  if (file.Open(m_path.c_str(), std::ios::in | std::ios::binary) && Serialize(TKSM_Read, file)) return;
  SetDefaults();
}

bool VR2GameOptions::Save() const {
  ByteWriter out;
  Write(out);
  ReplacementFile file(m_path.c_str());
  const std::vector<uint8_t>& bytes = out.Buffer();
  // Commit is reached only after every byte was accepted; a short write stops before it and the
  // old file stays.
  if (file.IsOpen() && file.Write(bytes.data(), bytes.size()) == bytes.size() && file.Commit()) return true;
  tkPrintf("The launcher's preferences could not be saved to %s\n", m_path.c_str());
  return false;
}
