#pragma once
// The computer player's managers save their tunables and flags as raw big-endian entries of
// their own width (a bool one byte, anything else four), one save-table row per member:
// CPU_SAVE_ROW(Class, type, member) names the row after the member.

#include <cstdint>
#include <type_traits>

#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "core/byteio.h"

template <class C, class T, T C::*Member>
bool CpuSaveValue(void* field, SaveGameData* data, SaveType) {
  const T& v = static_cast<C*>(static_cast<Saveable*>(field))->*Member;
  if constexpr (std::is_same_v<T, bool>) {
    const uint8_t byte = v ? 1 : 0;
    return data->stream()->writeEntry(&byte, 1);
  } else {
    uint8_t word[4];
    if constexpr (std::is_same_v<T, float>) {
      ByteWriter(word, 4).F32BE(v);
    } else {
      ByteWriter(word, 4).U32BE(static_cast<uint32_t>(v));
    }
    return data->stream()->writeEntry(word, 4);
  }
}

template <class C, class T, T C::*Member>
bool CpuRestoreValue(void* field, SaveGameData* data) {
  T& v = static_cast<C*>(static_cast<Saveable*>(field))->*Member;
  if constexpr (std::is_same_v<T, bool>) {
    uint8_t byte = 0;
    if (!data->stream()->readEntry(&byte, 1)) return false;
    v = byte != 0;
  } else {
    uint8_t word[4];
    if (!data->stream()->readEntry(word, 4)) return false;
    if constexpr (std::is_same_v<T, float>) {
      v = ByteReader(word, 4).F32BE();
    } else if constexpr (std::is_signed_v<T>) {
      v = static_cast<T>(static_cast<int32_t>(ByteReader(word, 4).U32BE()));
    } else {
      v = static_cast<T>(ByteReader(word, 4).U32BE());
    }
  }
  return true;
}

#define CPU_SAVE_ROW(Class, type, member)                                                        \
  {                                                                                              \
#member, 1, 0, 0, SK_Callback, 0, &CpuSaveValue<Class, type, &Class::member>,                \
        &CpuRestoreValue<Class, type, &Class::member>                                            \
  }
