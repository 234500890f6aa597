/*
 * Maps type and research names to 32-bit ids hashed from the name without regard to ASCII case, in
 * two separate tables of one shared registry. Asking for an id by name also records the name, so
 * the id can be turned back into text; CreateSobEntry attaches a type's static. Initialize must
 * run before these look-ups, and Shutdown drops both tables.
 */
#include "game/defs/vr2identify.h"

#include <memory>

#include "core/debug.h"
#include "base/tkstring.h"
#include "game/world/sob/sobstatic.h"

namespace {

std::unique_ptr<Vr2Identify> s_identify;

std::string Upper(const char* name) {
  std::string text(name != nullptr ? name : "");
  strupr(text.data());
  return text;
}

Vr2Identify& Registry() {
  if (!s_identify) dbFatalf("Vr2Identify: used before its start-up");
  return *s_identify;
}

}  // namespace

uint32_t Vr2Identify::Hash(const char* name) {
  if (name == nullptr || name[0] == '\0') return 0;
  uint32_t h = 0;
  // The unsigned sum wraps on long names. "ab" folds to 65 and 66, giving 65 * 31 + 66 = 2081, the
  // same as "AB".
  for (const char* p = name; *p != '\0'; ++p) {
    char c = *p;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Going through int8_t sign-extends bytes above 127 whether or not the platform's char is
    // signed, so ids agree across builds.
    h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
  }
  // 0 is kept to mean no name, so a real name that hashes to 0 gets 1.
  return h == 0 ? 1 : h;
}

bool Vr2Identify::Initialize() {
  s_identify = std::make_unique<Vr2Identify>();
  return true;
}

bool Vr2Identify::Shutdown() {
  s_identify.reset();
  return true;
}

Vr2Identify* Vr2Identify::Instance() { return s_identify.get(); }

uint32_t Vr2Identify::GetSobStaticId(const std::string& name) {
  const uint32_t id = Hash(name.c_str());
  if (id == 0) return 0;
  // An existing entry is left alone, so asking again never detaches a static; a new entry's static
  // is null until CreateSobEntry supplies one.
  Registry().m_sobStatics.try_emplace(id, Entry{Upper(name.c_str()), nullptr});
  return id;
}

uint32_t Vr2Identify::GetResearchId(const std::string& name) {
  const uint32_t id = Hash(name.c_str());
  if (id == 0) return 0;
  Registry().m_research.try_emplace(id, Upper(name.c_str()));
  return id;
}

uint32_t Vr2Identify::CreateSobEntry(const char* name, SobStatic* sobStatic, std::string* error) {
  const uint32_t id = Hash(name);
  if (id == 0) {
    if (error) *error = "Vr2Identify: Error: a type has no name";
    return 0;
  }
  const std::string upper = Upper(name);
  auto it = m_sobStatics.find(id);
  // The same name again replaces the static below; a different name with the same id is refused
  // and the first entry stays.
  if (it != m_sobStatics.end() && it->second.name != upper) {
    if (error) *error = std::string("Vr2Identify: Error: Sob name (") + name + ") collides with (" + it->second.name + ").";
    return 0;
  }
  m_sobStatics[id] = Entry{upper, sobStatic};
  return id;
}

void Vr2Identify::ForgetStatic(uint32_t id, const SobStatic* s) {
  auto it = m_sobStatics.find(id);
  // The id may already belong to a newer static, which must stay; the name is kept, so the id
  // remains known.
  if (it != m_sobStatics.end() && it->second.sobStatic == s) it->second.sobStatic = nullptr;
}

SobStatic* Vr2Identify::GetStatic(uint32_t id) {
  SobStatic* found = nullptr;
  if (!FindStatic(id, &found)) dbFatalf("Vr2Identify: Error: Accessing unknown sob ID (%08X)", id);
  return found;
}

const std::string& Vr2Identify::GetSobStaticName(uint32_t id) {
  const std::string* name = FindSobStaticName(id);
  if (name == nullptr) dbFatalf("Vr2Identify: Error: Accessing unknown sob ID (%08X)", id);
  return *name;
}

const std::string& Vr2Identify::GetResearchName(uint32_t id) {
  const std::string* name = FindResearchName(id);
  if (name == nullptr) dbFatalf("Vr2Identify: Error: Accessing unknown research ID (%08X)", id);
  return *name;
}

// True means only that the id is known: out may be set to null, and is untouched on false.
bool Vr2Identify::FindStatic(uint32_t id, SobStatic** out) {
  const auto& table = Registry().m_sobStatics;
  auto it = table.find(id);
  if (it == table.end()) return false;
  *out = it->second.sobStatic;
  return true;
}

const std::string* Vr2Identify::FindSobStaticName(uint32_t id) {
  const auto& table = Registry().m_sobStatics;
  auto it = table.find(id);
  return it == table.end() ? nullptr : &it->second.name;
}

const std::string* Vr2Identify::FindResearchName(uint32_t id) {
  const auto& table = Registry().m_research;
  auto it = table.find(id);
  return it == table.end() ? nullptr : &it->second;
}

// Appends to whatever ids already holds.
void Vr2Identify::GetSobStaticIds(std::vector<uint32_t>& ids) {
  const auto& table = Registry().m_sobStatics;
  ids.reserve(ids.size() + table.size());
  for (const auto& entry : table) ids.push_back(entry.first);
}

void Vr2Identify::GetResearchIds(std::vector<uint32_t>& ids) {
  const auto& table = Registry().m_research;
  ids.reserve(ids.size() + table.size());
  for (const auto& entry : table) ids.push_back(entry.first);
}
