/*
 * Holds the input bindings of each action and saves or loads them as big-endian records. An action
 * number indexes m_actions, and each entry has a fixed set of binding slots. Write and readAction
 * must agree on the field order: device, code, value. Both loading paths fill a separate vector
 * and replace m_actions only at the end, so a failed load leaves the map as it was.
 */
#include "platform/inputmap.h"

#include "core/byteio.h"
#include "base/tkfile.h"

void TKInputMap::Bind(unsigned long action, TKINPUTDEVICE device, unsigned long code) {
  if (action >= m_actions.size()) m_actions.resize(action + 2);
  TKInputBinding* slots = m_actions[action].bindings;
  // Slot 0 is the fallback: the loop picks the first free slot, and when none is free the new
  // binding replaces the first one.
  TKInputBinding* target = &slots[0];
  for (int k = 0; k < BINDINGS; ++k) {
    if (slots[k].device == TKID_None) {
      target = &slots[k];
      break;
    }
  }
  *target = {device, static_cast<uint32_t>(code), 0.0f};
}

void TKInputMap::GetBinding(unsigned long action, int slot, TKINPUTDEVICE* device, unsigned long* code) const {
  // Out-of-range requests leave the caller's variables untouched, so they should be set
  // beforehand.
  if (action >= m_actions.size() || slot < 0 || slot >= BINDINGS) return;
  const TKInputBinding& b = m_actions[action].bindings[slot];
  if (device) *device = b.device;
  if (code) *code = b.code;
}

namespace {

void readAction(ByteReader& in, TKInputMap::TKInputBindingArray& action) {
  for (TKInputMap::TKInputBinding& b : action.bindings) {
    b.device = in.U32BE();
    b.code = in.U32BE();
    b.value = in.F32BE();
    // A key code the keyboard cannot have counts as no key.
    if (b.device == TKID_Keyboard && b.code > 255) b.code = TKID_NoKey;
  }
}

}  // namespace

void TKInputMap::Write(ByteWriter& out) const {
  out.U32BE(static_cast<uint32_t>(m_actions.size()));
  for (const TKInputBindingArray& action : m_actions) {
    for (const TKInputBinding& b : action.bindings) {
      out.U32BE(b.device);
      out.U32BE(b.code);
      out.F32BE(b.value);
    }
  }
}

bool TKInputMap::Read(ByteReader& in) {
  const uint32_t count = in.U32BE();
  // The count is checked against the bytes left before the map takes any memory for it.
  if (!in.Ok() || count > in.Remaining() / ACTION_BYTES) return false;
  // The map keeps at least one action, even when the record holds none.
  std::vector<TKInputBindingArray> actions(count == 0 ? 1 : count);
  for (uint32_t a = 0; a < count; ++a) readAction(in, actions[a]);
  m_actions = std::move(actions);
  return true;
}

bool TKSerializable::WriteRecord(TKFile& file, const ByteWriter& record) {
  const std::vector<uint8_t>& bytes = record.Buffer();
  return file.Write(bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

// Writing builds the whole record in memory first. Any mode other than TKSM_Write reads, and a
// failed read still leaves the file position advanced.
bool TKInputMap::Serialize(TKSERIALIZEMODE mode, TKFile& file) {
  if (mode == TKSM_Write) {
    ByteWriter out;
    Write(out);
    return WriteRecord(file, out);
  }

  uint8_t head[4];
  if (file.Read(head, 4) != 4) return false;
  const uint32_t count = ByteReader(head, 4).U32BE();
  // Read action by action, so a forged count can claim no more memory than the file holds.
  std::vector<TKInputBindingArray> actions;
  for (uint32_t a = 0; a < count; ++a) {
    uint8_t bytes[ACTION_BYTES];
    if (file.Read(bytes, ACTION_BYTES) != static_cast<int>(ACTION_BYTES)) return false;
    ByteReader in(bytes, ACTION_BYTES);
    readAction(in, actions.emplace_back());
  }
  if (actions.empty()) actions.resize(1);
  m_actions = std::move(actions);
  return true;
}
