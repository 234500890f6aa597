#pragma once
// What the saved parts of the build tables and build queues share: objects that exactly one
// owner holds (a term by its parent, an item by its table, a job by its queue), and the taking
// of such objects from the references a chunk read. A damaged image may name one object twice
// or name an object of another class; either fails the load with a message naming the chunk,
// so that no object ends up with two owners. Main thread only.

#include <cstddef>
#include <memory>
#include <vector>

#include "app/savegame/savegamedata.h"

/// The number of rows of a save table.
template <std::size_t N>
constexpr unsigned savedRowCount(const SaveData (&)[N]) {
  return static_cast<unsigned>(N);
}

/// A saved object with one owner.
class OwnedSaveObject : public SaveObject {
 public:
  explicit OwnedSaveObject(bool registered) : SaveObject(registered) {}
  /// Set when an owner took the object in a load; a second owner fails the load.
  bool m_taken = false;
};

/// Takes the object ref names (as a chunk read it) into owned: null stays null; otherwise it
/// must be a T no other owner took. False, failing the load naming chunk and role, otherwise.
template <class T>
bool takeSavedPart(SaveGameData* data, void* ref, const char* chunk, const char* role, std::unique_ptr<T>& owned) {
  if (ref == nullptr) return true;
  T* part = SaveObjectAs<T>(ref);
  if (part == nullptr) return data->fail("the chunk %s names a %s as %s", chunk, SaveObjectKind(ref), role);
  if (part->m_taken) return data->fail("the chunk %s names %s another owner took already", chunk, role);
  part->m_taken = true;
  owned.reset(part);
  return true;
}

/// The same for a list of references, appended to owned in order; a null entry fails.
template <class T, class Refs>
bool takeSavedParts(SaveGameData* data, const Refs& refs, const char* chunk, const char* role,
                    std::vector<std::unique_ptr<T>>& owned) {
  for (void* ref : refs) {
    if (ref == nullptr) return data->fail("the chunk %s lists no object as %s", chunk, role);
    std::unique_ptr<T> part;
    if (!takeSavedPart(data, ref, chunk, role, part)) return false;
    owned.push_back(std::move(part));
  }
  return true;
}

/// The references of owned objects, as the list rows write them.
template <class Container, class T>
Container savedRefs(const std::vector<std::unique_ptr<T>>& owned) {
  Container refs;
  for (const auto& part : owned) refs.push_back(static_cast<SaveObject*>(part.get()));
  return refs;
}
