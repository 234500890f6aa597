/*
 * Turns prerequisite expressions into trees, tests them for a player or ship, and saves and
 * restores them. SetDependencies has LoadTerm build one tree per expression; allDependenciesMet
 * later walks them through Term::Test, which asks the up-calls about each leaf it reaches. Names
 * become ids while parsing and are not kept, so the look-ups must be in place before
 * SetDependencies is called. For saving, the members are copied into plain records whose layout
 * the row tables describe, and a restore checks such a record before taking its values.
 */
#include "game/players/prerequisites.h"

#include <cstddef>
#include <list>

#include "game/players/upcalls.h"
#include "game/players/player.h"

bool DependencyData::s_dependenciesAlwaysTrue = false;

namespace {

// A fixed set of characters, so parsing does not vary with the locale as isspace could.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// "!" is not in the list, so it negates only where a new token starts: "A!B" is read as one name.
bool isOperator(char c) { return c == '&' || c == '(' || c == ')' || c == '|'; }

// The ship decides which subsystem question is asked: with one, whether the type is present on it;
// without one, whether the type is active for the player. Research leaves ignore the ship.
bool leafMet(const Term& term, const Player* player, const Ship* ship) {
  const PlayersUpCalls& hooks = playersUpCalls();
  switch (term.m_Type) {
    case Term::Research:
      return hooks.researchDone(player, term.m_ValueID);
    case Term::SubSystemType:
      if (ship) return hooks.subSystemTypePresent(ship, term.m_ValueID);
      return hooks.subSystemTypeActive(player, term.m_ValueID);
    // A childless term of type Group that still carries an id counts as unmet; Test applies the
    // negation afterwards.
    default:
      return false;
  }
}

}  // namespace

// Folds the children from left to right. For "A | B & C" with A true and C false, the result goes
// from true to true at B and ends false at C.
bool Term::Test(const Player* player, const Ship* ship) const {
  if (m_SubTerms.empty()) {
    // An empty name stands for no condition, whatever its negation.
    if (m_ValueID == 0) return true;
    const bool met = leafMet(*this, player, ship);
    return m_bNegated ? !met : met;
  }
  // Starting from true and And lets the first child alone decide the first result.
  bool result = true;
  int32_t join = And;
  for (const auto& child : m_SubTerms) {
    if (join == And) {
      // A result already false skips the child's test, and the Or branch does the same for one
      // already true; the loop still runs on to pick up later joins.
      result = result && child->Test(player, ship);
    } else if (join == Or) {
      result = result || child->Test(player, ship);
    } else {
      result = false;
    }
    // The operator is stored on its left operand, so it must be read after this child is tested
    // and applies to the next one.
    join = child->m_JoinType;
  }
  return m_bNegated ? !result : result;
}

// Gives an empty name when pos is already on an operator. LoadTerm calls it only on other
// characters, so its loop advances by at least one.
void ReadString(std::string& name, const std::string& text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && !isOperator(text[pos])) ++pos;
  name.assign(text, start, pos - start);
}

// For "!(A | B) & C" the root gets two children: a negated group holding A, joined by Or to B, and
// the leaf C. The group's own join is And, set once it has closed.
std::unique_ptr<Term> LoadTerm(const std::string& text, Term::TestType type, std::string* error) {
  // White space goes before parsing, even inside names: "A B" becomes the single name "AB".
  std::string copy;
  copy.reserve(text.size());
  for (char c : text) {
    if (!isBlank(c)) copy.push_back(c);
  }
  auto root = std::make_unique<Term>();
  // The open groups below the root; each is attached to its parent only when it closes.
  std::vector<std::unique_ptr<Term>> open;
  auto innermost = [&]() -> Term& { return open.empty() ? *root : *open.back(); };
  bool negate = false;
  const PlayersUpCalls& hooks = playersUpCalls();
  std::size_t pos = 0;
  while (pos < copy.size()) {
    const char c = copy[pos];
    if (c == '!') {
      // The negation waits here until the next name or opening bracket takes it and resets the
      // flag.
      negate = true;
      ++pos;
    } else if (c == '&' || c == '|') {
      Term& group = innermost();
      // An operator with nothing before it in its group has no effect. Neighbours without an
      // operator, as in "(A)(B)", keep the default join, And.
      if (!group.m_SubTerms.empty()) group.m_SubTerms.back()->m_JoinType = c == '&' ? Term::And : Term::Or;
      ++pos;
    } else if (c == '(') {
      auto group = std::make_unique<Term>();
      group->m_bNegated = negate;
      negate = false;
      open.push_back(std::move(group));
      ++pos;
    } else if (c == ')') {
      // With no open group only the root is left, and it cannot be closed. The message quotes the
      // text as given, blanks included.
      if (open.empty()) {
        if (error) *error = "Error: prerequisite expression (" + text + ") closes more groups than it opens";
        return nullptr;
      }
      std::unique_ptr<Term> group = std::move(open.back());
      // The pop must come first, so that innermost gives the parent and not the slot just emptied.
      open.pop_back();
      innermost().m_SubTerms.push_back(std::move(group));
      ++pos;
    } else {
      std::string name;
      ReadString(name, copy, pos);
      auto leaf = std::make_unique<Term>();
      leaf->m_Type = type;
      leaf->m_bNegated = negate;
      negate = false;
      if (type == Term::Research) {
        leaf->m_ValueID = hooks.researchId(name);
      } else {
        leaf->m_ValueID = hooks.sobStaticId(name);
      }
      innermost().m_SubTerms.push_back(std::move(leaf));
    }
  }
  return root;
}

bool DependencyData::SetDependencies(const std::string& research, const std::string& shipSubSystems,
                                     const std::string& fleetSubSystems, std::string* error) {
  // All three are parsed into locals before a member changes, so the item never mixes trees of two
  // calls.
  auto researchTree = LoadTerm(research, Term::Research, error);
  if (!researchTree) return false;
  auto shipTree = LoadTerm(shipSubSystems, Term::SubSystemType, error);
  if (!shipTree) return false;
  auto fleetTree = LoadTerm(fleetSubSystems, Term::SubSystemType, error);
  if (!fleetTree) return false;
  m_pResearchDependency = std::move(researchTree);
  m_pShipSubSystemDependency = std::move(shipTree);
  m_pFleetSubSystemDependency = std::move(fleetTree);
  return true;
}

bool DependencyData::allDependenciesMet(const Ship* ship) const {
  if (s_dependenciesAlwaysTrue) return true;
  // A missing tree counts as met, so an item for which SetDependencies was never called has no
  // conditions beyond having a player.
  const bool research = !m_pResearchDependency || m_pResearchDependency->Test(m_pPlayer, ship);
  const bool onShip = !ship || !m_pShipSubSystemDependency || m_pShipSubSystemDependency->Test(m_pPlayer, ship);
  // The null ship makes the subsystem leaves ask about the whole player, even when a ship was
  // given.
  const bool inFleet = !m_pFleetSubSystemDependency || m_pFleetSubSystemDependency->Test(m_pPlayer, nullptr);
  return m_pPlayer && research && onShip && inFleet;
}

// ---- saving -------------------------------------------------------------------------------------

namespace {

// A plain copy of a term, as the rows address fields by offset; field types and the row sizes
// below must change together.
struct TermRecord {
  std::list<void*> subTerms;
  int32_t join = Term::And;
  uint32_t value = 0;
  int32_t type = Term::Group;
  bool negated = false;
};

const SaveData kTermRows[] = {
    {"m_SubTerms", 1, 0, VR2_SAVE_OFFSET(TermRecord, subTerms), SK_PtrList, SDF_Deterministic},
    {"m_JoinType", 1, 4, VR2_SAVE_OFFSET(TermRecord, join), SK_Records, SDF_Deterministic},
    {"m_ValueID", 1, 4, VR2_SAVE_OFFSET(TermRecord, value), SK_Records, SDF_Deterministic},
    {"m_Type", 1, 4, VR2_SAVE_OFFSET(TermRecord, type), SK_Records, SDF_Deterministic},
    {"m_bNegated", 1, 1, VR2_SAVE_OFFSET(TermRecord, negated), SK_Records, SDF_Deterministic},
};

struct DependencyRecord {
  void* research = nullptr;
  void* ship = nullptr;
  void* fleet = nullptr;
  std::string name;
  void* player = nullptr;
};

const SaveData kDependencyRows[] = {
    {"m_pResearchDependency", 1, sizeof(void*), VR2_SAVE_OFFSET(DependencyRecord, research), SK_Ptrs, SDF_Deterministic},
    {"m_pShipSubSystemDependency", 1, sizeof(void*), VR2_SAVE_OFFSET(DependencyRecord, ship), SK_Ptrs,
     SDF_Deterministic},
    {"m_pFleetSubSystemDependency", 1, sizeof(void*), VR2_SAVE_OFFSET(DependencyRecord, fleet), SK_Ptrs,
     SDF_Deterministic},
    {"m_Name", 1, 0, VR2_SAVE_OFFSET(DependencyRecord, name), SK_Strings, SDF_Deterministic},
    {"m_pPlayer", 1, sizeof(void*), VR2_SAVE_OFFSET(DependencyRecord, player), SK_Ptrs, SDF_Deterministic},
};

}  // namespace

bool Term::save(SaveGameData* data, SaveType type) {
  TermRecord record;
  record.subTerms = savedRefs<std::list<void*>>(m_SubTerms);
  record.join = m_JoinType;
  record.value = m_ValueID;
  record.type = m_Type;
  record.negated = m_bNegated;
  return data->saveChunks("Term", &record, kTermRows, savedRowCount(kTermRows), type);
}

bool Term::restore(SaveGameData* data) {
  TermRecord record;
  if (!data->readChunks("Term", &record, kTermRows, savedRowCount(kTermRows))) return false;
  // The byte read may be neither 0 nor 1, which a bool must not hold, so it is put right before
  // use.
  SaveNormaliseBool(record.negated);
  // Test would take an unknown join as false, so a bad value is refused here and the members stay
  // as they were.
  if (record.join != And && record.join != Or)
    return data->failValue("Term", "m_JoinType", "a term's join %d is neither and nor or", record.join);
  if (record.type < Group || record.type > SubSystemType)
    return data->failValue("Term", "m_Type", "a term's test %d is not one", record.type);
  m_JoinType = record.join;
  m_ValueID = record.value;
  m_Type = record.type;
  m_bNegated = record.negated;
  return takeSavedParts(data, record.subTerms, "Term", "a child term", m_SubTerms);
}

bool DependencyData::save(SaveGameData* data, SaveType type) {
  DependencyRecord record;
  // The step through SaveObject fixes which base address the untyped pointer holds, as the type is
  // lost afterwards.
  record.research = static_cast<SaveObject*>(m_pResearchDependency.get());
  record.ship = static_cast<SaveObject*>(m_pShipSubSystemDependency.get());
  record.fleet = static_cast<SaveObject*>(m_pFleetSubSystemDependency.get());
  record.name = m_Name;
  record.player = static_cast<SaveObject*>(m_pPlayer);
  return data->saveChunks("DependencyData", &record, kDependencyRows, savedRowCount(kDependencyRows), type);
}

bool DependencyData::restore(SaveGameData* data) {
  DependencyRecord record;
  if (!data->readChunks("DependencyData", &record, kDependencyRows, savedRowCount(kDependencyRows))) return false;
  m_Name = record.name;
  m_pPlayer = SaveObjectAs<Player>(record.player);
  // A null reference is accepted as an item without a player; only an object of another kind fails
  // the load.
  if (m_pPlayer == nullptr && record.player != nullptr)
    return data->fail("the chunk DependencyData names a %s as its player", SaveObjectKind(record.player));
  return takeSavedPart(data, record.research, "DependencyData", "a research tree", m_pResearchDependency) &&
         takeSavedPart(data, record.ship, "DependencyData", "a ship-subsystem tree", m_pShipSubSystemDependency) &&
         takeSavedPart(data, record.fleet, "DependencyData", "a fleet-subsystem tree", m_pFleetSubSystemDependency);
}
