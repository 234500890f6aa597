#pragma once
// Small saveable classes for the save-image tests: an object that others refer to, a
// selection, and the hooks the chunk kinds call for selections, object ids and random states.

#include <cstddef>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/savegame/savegamedata.h"

namespace vr2test {

/// A listed object with a tag, a reference to another and a deterministic flag.
class FakeObject : public SaveObject {
 public:
  explicit FakeObject(int tag, bool deterministic = true, const char* token = "Ship")
      : SaveObject(true), m_tag(tag), m_deterministic(deterministic), m_token(token) {}
  /// The restore constructor the factory runs.
  explicit FakeObject(SaveGameData*) : SaveObject(true) { made().push_back(this); }

  bool save(SaveGameData* data, SaveType type) override { return saveDescribed(data, type, "FakeObject", kRows, 2); }
  bool restore(SaveGameData* data) override {
    // Every object the load creates exists before any is filled.
    m_objectsAtRestore = SaveObject::s_listSize();
    return restoreDescribed(data, "FakeObject", kRows, 2);
  }
  void postRestore() override { ++m_postRestores; }
  const char* saveToken() override { return m_token; }
  bool isDeterministic() override { return m_deterministic; }

  static SaveObject* Make(SaveGameData* data) { return new FakeObject(data); }
  /// Objects the factory made, to be deleted by the test.
  static std::vector<FakeObject*>& made() {
    static std::vector<FakeObject*> s_made;
    return s_made;
  }
  static void DeleteMade() {
    for (FakeObject* o : made()) delete o;
    made().clear();
  }

  int32_t m_tag = -1;
  FakeObject* m_other = nullptr;
  bool m_deterministic = true;
  const char* m_token = "Ship";
  std::size_t m_objectsAtRestore = 0;
  int m_postRestores = 0;

  static const SaveData kRows[2];
};

inline const SaveData FakeObject::kRows[2] = {
    VR2_SAVE_ROW(FakeObject, m_tag, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FakeObject, m_other, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
};

/// A selection: its entries live in a vector; the table's field points to their array.
struct FakeSelection : Saveable {
  std::vector<void*> m_entries;
  void** m_array = nullptr;

  void sync() { m_array = m_entries.data(); }
  bool save(SaveGameData* data, SaveType type) override {
    sync();
    return data->saveChunks("Selection", this, kRows, 1, type);
  }
  bool restore(SaveGameData* data) override { return data->readChunks("Selection", this, kRows, 1); }
  const char* saveToken() override { return "Selection"; }

  static const SaveData kRows[1];
};

inline const SaveData FakeSelection::kRows[1] = {
    {"m_entries", 1, 0, VR2_SAVE_OFFSET(FakeSelection, m_array), SK_Selection, SDF_Deterministic},
};

/// Installs the world's hooks over the fakes for its lifetime.
class FakeWorldHooks {
 public:
  FakeWorldHooks() {
    AppCall::SelectionCreate.install([] { return static_cast<void*>(new FakeSelection); });
    AppCall::SelectionSave.install([](void* s, SaveGameData* d, SaveType t) { return static_cast<FakeSelection*>(s)->save(d, t); });
    AppCall::SelectionRestore.install([](void* s, SaveGameData* d) { return static_cast<FakeSelection*>(s)->restore(d); });
    AppCall::SelectionCount.install([](const void* s) {
      return static_cast<unsigned>(static_cast<const FakeSelection*>(static_cast<const Saveable*>(s))->m_entries.size());
    });
    AppCall::SelectionPushBack.install([](void* s, void* const* objects, unsigned count) {
      auto* selection = static_cast<FakeSelection*>(static_cast<Saveable*>(s));
      selection->m_entries.insert(selection->m_entries.end(), objects, objects + count);
      selection->sync();
    });
    AppCall::SobIDGet.install([](const void* id) { return *static_cast<const unsigned*>(id); });
    AppCall::SobIDSetLoadID.install([](void* id, unsigned v) {
      *static_cast<unsigned*>(id) = v + 1000;
      return v != 0xFFFFFFFFu;  // an id the world cannot give out
    });
    AppCall::RandomParametersGet.install([](const void* r, uint32_t* w) { std::memcpy(w, r, 20); });
    AppCall::RandomParametersSet.install([](void* r, const uint32_t* w) { std::memcpy(r, w, 20); });
    SaveObjectRegistryInstall("Ship", FakeObject::Make);
  }
  ~FakeWorldHooks() {
    AppSystemUninstallAll();
    SaveObjectRegistryInstall("Ship", nullptr);
    FakeObject::DeleteMade();
    SaveGameData::clearPostRestoreQueue();
  }
  FakeWorldHooks(const FakeWorldHooks&) = delete;
  FakeWorldHooks& operator=(const FakeWorldHooks&) = delete;
};

}  // namespace vr2test
