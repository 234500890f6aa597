#pragma once
// Saving and loading a game image in memory through the game module list, and reading the
// parts of a binary image that tests patch.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "app/gamemodules.h"
#include "app/savegame/savegamedata.h"
#include "app/savegame/saveobject.h"
#include "core/byteio.h"

namespace vr2test {

/// The game written through the save functions of the module list, in table order.
inline std::vector<uint8_t> SaveGameImage(SaveType type, SaveStreamWriteMode mode) {
  SaveGameData data(nullptr, SM_Write, SST_Memory, mode);
  data.beginSaving(type);
  const char* error = GameObjInit::Save(&data, type);
  EXPECT_EQ(error, nullptr) << error << ": " << data.failure();
  data.endSaving();
  return data.stream()->bytes();
}

/// The image of saveables' chunks, one after another, between the object list and the object
/// database, as their owners' rows write them.
inline std::vector<uint8_t> SaveablesImage(std::initializer_list<Saveable*> saveables,
                                           SaveStreamWriteMode mode = SSWM_Binary, SaveType type = ST_Normal) {
  SaveGameData data(nullptr, SM_Write, SST_Memory, mode);
  data.beginSaving(type);
  EXPECT_TRUE(data.createIDMap(type));
  for (Saveable* saveable : saveables) EXPECT_TRUE(saveable->save(&data, type));
  EXPECT_TRUE(data.saveObjectDatabase(type));
  data.endSaving();
  EXPECT_FALSE(data.failed()) << data.failure();
  return data.stream()->bytes();
}

/// Reads an image back through the restore functions of the module list, in table order
/// (the start-up of the other rows is not what these tests look at). As the game's load does,
/// a load that succeeds hands what it made to the game; after one that fails, the objects it
/// made stay answered for by the load until the test tears them down.
inline bool LoadGameImage(SaveGameData& data) {
  for (const InitItem* item = initGameModuleList; item->name != nullptr; ++item) {
    if (item->restore != nullptr && !item->restore(&data)) return false;
  }
  if (data.failed()) return false;
  SaveObject::keepMadeByLoad();
  return true;
}

/// Position just after the first occurrence of text (binary: tokens end with ':') at or
/// after from; fails the test and gives the end when there is none.
inline std::size_t After(const std::vector<uint8_t>& image, const std::string& text, std::size_t from = 0) {
  const std::string bytes(image.begin(), image.end());
  const std::size_t at = bytes.find(text, from);
  EXPECT_NE(at, std::string::npos) << text;
  return at == std::string::npos ? image.size() : at + text.size();
}

/// The object list of a binary image: each object's type name by its index.
inline std::map<uint32_t, std::string> ObjectList(const std::vector<uint8_t>& image) {
  std::map<uint32_t, std::string> objects;
  const std::string bytes(image.begin(), image.end());
  const std::size_t end = bytes.find("[/Objects]:");
  for (std::size_t at = bytes.find("[saveobj]:"); at < end; at = bytes.find("[saveobj]:", at + 1)) {
    const std::size_t index = at + std::strlen("[saveobj]:");
    const std::size_t name = index + 4;
    objects[ByteReader(image.data() + index, 4).U32BE()] = bytes.substr(name, bytes.find(':', name) - name);
  }
  return objects;
}

/// The index of the first object of type name in the object list.
inline uint32_t IndexOf(const std::vector<uint8_t>& image, const std::string& name) {
  for (const auto& [index, type] : ObjectList(image)) {
    if (type == name) return index;
  }
  ADD_FAILURE() << "no " << name;
  return 0;
}

/// Writes a 32-bit big-endian value at at.
inline void Patch32(std::vector<uint8_t>& image, std::size_t at, uint32_t value) {
  ByteWriter(image.data() + at, 4).U32BE(value);
}

}  // namespace vr2test
