#pragma once
// The launcher's options: the resolution chosen, the option word and two players' input maps,
// kept in the preferences file ".prefs" beside the program. The file holds big-endian words:
// the resolution index, the option word, a reserved 0, then the input-map record of player 1
// and of player 2 (platform/inputmap.h).
//
// A file that cannot be read back whole (it ends early, or a count claims more than it holds)
// gives the defaults, never half-read options; keyboard codes outside 0 to 255 read from it
// count as no key. The file is replaced only once the new one is complete. Main thread only.

#include <cstdint>
#include <string>

#include "platform/inputmap.h"

class ByteReader;
class ByteWriter;

/// Bits of the option word: the launcher shows only while the Option key (Alt) is held as the
/// program starts; the game runs full screen.
inline constexpr uint32_t LAUNCHER_ONLY_WITH_OPTION_KEY = 0x08;
inline constexpr uint32_t LAUNCHER_FULL_SCREEN = 0x10;

class TKGameOptions : public TKSerializable {
 public:
  static constexpr int PLAYERS = 2;
  /// The actions every player binds.
  static constexpr int ACTIONS = 15;
  /// The binding slots of an action: the key, then the gamepad code.
  static constexpr int KEY_SLOT = 0;
  static constexpr int PAD_SLOT = 1;

  int32_t resolutionIndex = 0;
  uint32_t flags = 0;
  uint32_t reserved = 0;
  TKInputMap inputMaps[PLAYERS];

  /// Fills the record from its file, or with the defaults.
  virtual void Reset() = 0;

  /// Writes (TKSM_Write) or reads (TKSM_Read) the three words and both maps in file order. A
  /// read that fails leaves the record unchanged.
  bool Serialize(TKSERIALIZEMODE mode, TKFile& file) override;
  /// The record's bytes.
  void Write(ByteWriter& out) const;
  /// Reads a record from in, all or nothing: false, the record unchanged, when it is not whole.
  bool Read(ByteReader& in);
};

class VR2GameOptions : public TKGameOptions {
 public:
  /// The file "<folder of the program>/.prefs".
  VR2GameOptions();
  /// Another file (tests).
  explicit VR2GameOptions(std::string path) : m_path(std::move(path)) {}

  /// The default words (resolution 0, full screen, launcher always shown), then the file's
  /// record when it can be read whole, otherwise the default bindings.
  void Reset() override;
  /// Writes the file through a safe replacement; when it cannot be written (a full disk, a
  /// file-size limit) the old file stays, a line names the file, and the result is false.
  bool Save() const;
  /// The default words and bindings, whatever the file holds.
  void SetDefaults();
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};
