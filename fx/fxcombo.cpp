/*
 * Plays several named effects as one by making a child object for each and passing changes on to
 * them. The shared templates look up the names through the manager, create the children in the
 * constructor and forward transform, scale and length. The two styles differ in how they end: a
 * combo lasts while at least one child lives, while in a conditional the death of one child stops
 * the others. Children are held as handles packed at the front of an array, with m_count as its
 * end.
 */
#include "fx/fxcombo.h"

#include <algorithm>

namespace FXGroup {

template <int N>
float Type<N>::GetMaximumDuration() const {
  FXManager* manager = FXManager::Instance();
  // A type reached again while its names are walked adds nothing.
  if (m_walking) return 0.0f;
  // The result is never below this, also without a manager or with no known name. Children lasting
  // 2 and 5 seconds give 5.
  float longest = 0.5f;
  if (manager == nullptr) return longest;
  m_walking = true;
  for (const std::string& name : m_names) {
    if (const FXManager::Type* type = manager->TypeGet(name.c_str())) longest = std::max(longest, type->GetMaximumDuration());
  }
  // Must be cleared after the walk, or later calls would take the type for one already being
  // walked and return 0.
  m_walking = false;
  return longest;
}

template <int N>
void Type<N>::Precache() {
  FXManager* manager = FXManager::Instance();
  // Types that name each other in a ring would otherwise precache one another without end.
  if (m_walking || manager == nullptr) return;
  m_walking = true;
  for (const std::string& name : m_names) manager->TypePrecache(name.c_str());
  m_walking = false;
}

template <int N>
void Type<N>::LinkedFx(std::vector<std::string>& names) const {
  names.clear();
  for (const std::string& name : m_names) {
    if (!name.empty()) names.push_back(name);
  }
}

template <int N>
Obj<N>::Obj(const Type<N>* type, FXManager::Handle own, FXManager::Handle parent, int argument)
    : FXManager::Object(type, own, parent, argument) {
  FXManager* manager = FXManager::Instance();
  if (manager == nullptr) return;
  for (int i = 0; i < N; ++i) {
    const FXManager::Handle child = manager->ObjectCreateLink(type->ChildName(i).c_str(), nullptr, own, 0.0f);
    // Failed creations leave no gap: if only the first and third names give a child, they take
    // slots 0 and 1 and m_count is 2.
    if (child != FXManager::InvalidHandle) m_children[m_count++] = child;
  }
}

template <int N>
void Obj<N>::SetTransform(const matrix4& transform) {
  // The group keeps its own copy through the base, then gives the children the same matrix
  // unchanged, so they sit where the group sits.
  FXManager::Object::SetTransform(transform);
  ForEachChild([&](FXManager& m, FXManager::Handle child) { m.ObjectSetTransform(child, transform); });
}

template <int N>
void Obj<N>::SetScale(float scale) {
  FXManager::Object::SetScale(scale);
  ForEachChild([&](FXManager& m, FXManager::Handle child) { m.ObjectSetScale(child, scale); });
}

template <int N>
void Obj<N>::SetLength(float length) {
  FXManager::Object::SetLength(length);
  ForEachChild([&](FXManager& m, FXManager::Handle child) { m.ObjectSetLength(child, length); });
}

// The member bodies are in this source file only, so a group of another size needs its own
// instantiations here to link.
template class Type<8>;
template class Type<2>;
template class Obj<8>;
template class Obj<2>;

}  // namespace FXGroup

namespace FXCombo {

// Spelt as effect files write them: the first two with a small x.
constexpr const char* kNames[8] = {"Fx1", "Fx2", "FX3", "FX4", "FX5", "FX6", "FX7", "FX8"};

Type::Type(const char* name) : FXGroup::Type<8>(name, kNames) {}

void Type::CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const {
  Build<Obj>(place, this, own, parent, argument);
}

void Obj::SetVelocity(const vector3& velocity) {
  FXManager::Object::SetVelocity(velocity);
  ForEachChild([&](FXManager& m, FXManager::Handle child) { m.ObjectSetVelocity(child, velocity); });
}

bool Obj::SetFadeT(float fade) {
  ForEachChild([&](FXManager& m, FXManager::Handle child) { m.ObjectSetFadeT(child, fade); });
  return true;
}

bool Obj::Update(float) {
  // A stopped combo ends at its next update, even with children still running.
  if (m_stopped) return true;
  bool alive = false;
  ForEachChild([&](FXManager& m, FXManager::Handle child) { alive = alive || !m.ObjectIsDead(child); });
  // With no children alive stays false, so a combo that created none ends at its first update.
  return !alive;
}

std::unique_ptr<FXManager::Type> Make(const char* name) { return std::make_unique<Type>(name); }

}  // namespace FXCombo

namespace FXConditional {

constexpr const char* kNames[2] = {"Fx1", "Fx2"};

Type::Type(const char* name) : FXGroup::Type<2>(name, kNames) {}

void Type::CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const {
  Build<Obj>(place, this, own, parent, argument);
}

// Children still listed are destroyed with the group; Update has already dropped those it found
// dead.
Obj::~Obj() {
  ForEachChild([](FXManager& m, FXManager::Handle child) { m.ObjectDestroy(child); });
}

void Obj::SetVisible(bool visible) {
  FXManager::Object::SetVisible(visible);
  ForEachChild([&](FXManager& m, FXManager::Handle child) { m.ObjectSetVisible(child, visible); });
}

// Stopping reaches the children, but the group itself lives on until Update finds them all dead,
// as Update does not look at m_stopped.
void Obj::SetStop() {
  FXManager::Object::SetStop();
  ForEachChild([](FXManager& m, FXManager::Handle child) { m.ObjectStop(child); });
}

bool Obj::Update(float) {
  if (m_count == 0) return true;
  FXManager* manager = FXManager::Instance();
  if (manager == nullptr) return true;
  bool death = false;
  for (int i = 0; i < m_count;) {
    // The last listed child takes a dead one's place and is looked at in its turn.
    if (manager->ObjectIsDead(m_children[i])) {
      // With a, b, c and a dead, c moves to slot 0 and m_count becomes 2. The index stays at 0 so
      // that c is tested too; advancing it would skip c.
      m_children[i] = m_children[m_count - 1];
      m_children[--m_count] = FXManager::InvalidHandle;
      death = true;
    } else {
      ++i;
    }
  }
  // Done after the loop, when the list holds survivors only. They are asked to stop, not
  // destroyed, so they can finish in their own time and the group waits for them.
  if (death) ForEachChild([](FXManager& m, FXManager::Handle child) { m.ObjectStop(child); });
  return m_count == 0;
}

std::unique_ptr<FXManager::Type> Make(const char* name) { return std::make_unique<Type>(name); }

}  // namespace FXConditional
