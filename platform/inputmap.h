#pragma once
// Input maps: per-action bindings of keys and gamepad controls, as the launcher keeps them in
// its preferences file. Each action holds exactly three bindings; device 0 marks a free one.
//
// The record is big-endian: a 32-bit count of actions, then per action three bindings of
// device (u32), code (u32) and value (IEEE float). A record whose count exceeds the bytes that
// follow is refused and leaves the map as it was; the caller names the file. A keyboard code
// above 255 reads as no key. Main thread only.

#include <cstdint>
#include <vector>

class ByteReader;
class ByteWriter;
class TKFile;

/// Serialisation direction: read the object back, or write it.
enum TKSERIALIZEMODE : uint32_t {
  TKSM_Read = 0,
  TKSM_Write = 1,
};

/// An object that saves itself to a file.
class TKSerializable {
 public:
  virtual ~TKSerializable() = default;
  /// Writes (TKSM_Write) or reads (TKSM_Read) the object; false when a read found a bad record
  /// or a write could not complete. The base does nothing.
  virtual bool Serialize(TKSERIALIZEMODE mode, TKFile& file) { return true; }

 protected:
  /// Writes the bytes of a record whole; false on a short write.
  static bool WriteRecord(TKFile& file, const ByteWriter& record);
};

/// The device of a binding: 0 free, 1 keyboard (code: Mac key code; 255 and 0xFFFFFFFF no
/// key), 3 gamepad (code 0 none, 1 to 10 the axes, 11 + j button j).
using TKINPUTDEVICE = uint32_t;
inline constexpr TKINPUTDEVICE TKID_None = 0;
inline constexpr TKINPUTDEVICE TKID_Keyboard = 1;
inline constexpr TKINPUTDEVICE TKID_Gamepad = 3;
/// The keyboard code of a binding without a key (255 counts as none too).
inline constexpr uint32_t TKID_NoKey = 0xFFFFFFFF;

class TKInputMap : public TKSerializable {
 public:
  struct TKInputBinding {
    TKINPUTDEVICE device = TKID_None;
    uint32_t code = 0;
    float value = 0.0f;
  };
  static constexpr int BINDINGS = 3;
  /// Bytes of one action in the record.
  static constexpr uint32_t ACTION_BYTES = BINDINGS * 12;
  struct TKInputBindingArray {
    TKInputBinding bindings[BINDINGS];
  };

  /// An empty map.
  TKInputMap() = default;
  /// Removes every action.
  void UnbindAll() { m_actions.clear(); }
  /// Puts {device, code, 0} in the action's first free binding, or over binding 0 when all
  /// three are used. A missing action first grows the map to action + 2 entries.
  void Bind(unsigned long action, TKINPUTDEVICE device, unsigned long code);
  /// Writes the device and code of the slot to the non-null outputs; writes nothing for a
  /// missing action or a slot outside 0 to 2.
  void GetBinding(unsigned long action, int slot, TKINPUTDEVICE* device, unsigned long* code) const;
  /// The number of actions.
  std::size_t GetActionCount() const { return m_actions.size(); }
  /// The action's three bindings (action below GetActionCount).
  const TKInputBindingArray& GetAction(std::size_t action) const { return m_actions[action]; }

  bool Serialize(TKSERIALIZEMODE mode, TKFile& file) override;
  /// Appends the record to out.
  void Write(ByteWriter& out) const;
  /// Reads a record from in; false (the map unchanged) when its count exceeds the bytes left.
  bool Read(ByteReader& in);

 private:
  std::vector<TKInputBindingArray> m_actions;
};
