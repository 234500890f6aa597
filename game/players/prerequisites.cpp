#include "game/players/prerequisites.h"

#include "game/players/buildhooks.h"

bool DependencyData::s_dependenciesAlwaysTrue = false;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isOperator(char c) { return c == '&' || c == '(' || c == ')' || c == '|'; }

bool leafMet(const Term& term, const Player* player, const Ship* ship) {
  const BuildHooks& hooks = buildHooks();
  switch (term.m_Type) {
    case Term::Research:
      return hooks.researchDone && hooks.researchDone(player, term.m_ValueID);
    case Term::SubSystemType:
      if (ship) return hooks.subSystemTypePresent && hooks.subSystemTypePresent(ship, term.m_ValueID);
      return hooks.subSystemTypeActive && hooks.subSystemTypeActive(player, term.m_ValueID);
    default:
      return false;
  }
}

}  // namespace

bool Term::Test(const Player* player, const Ship* ship) const {
  if (m_SubTerms.empty()) {
    // An empty name stands for no condition, whatever its negation.
    if (m_ValueID == 0) return true;
    const bool met = leafMet(*this, player, ship);
    return m_bNegated ? !met : met;
  }
  bool result = true;
  int32_t join = And;
  for (const auto& child : m_SubTerms) {
    if (join == And) {
      result = result && child->Test(player, ship);
    } else if (join == Or) {
      result = result || child->Test(player, ship);
    } else {
      result = false;
    }
    join = child->m_JoinType;
  }
  return m_bNegated ? !result : result;
}

void ReadString(std::string& name, const std::string& text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && !isOperator(text[pos])) ++pos;
  name.assign(text, start, pos - start);
}

std::unique_ptr<Term> LoadTerm(const std::string& text, Term::TestType type, std::string* error) {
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
  const BuildHooks& hooks = buildHooks();
  std::size_t pos = 0;
  while (pos < copy.size()) {
    const char c = copy[pos];
    if (c == '!') {
      negate = true;
      ++pos;
    } else if (c == '&' || c == '|') {
      Term& group = innermost();
      if (!group.m_SubTerms.empty()) group.m_SubTerms.back()->m_JoinType = c == '&' ? Term::And : Term::Or;
      ++pos;
    } else if (c == '(') {
      auto group = std::make_unique<Term>();
      group->m_bNegated = negate;
      negate = false;
      open.push_back(std::move(group));
      ++pos;
    } else if (c == ')') {
      if (open.empty()) {
        if (error) *error = "Error: prerequisite expression (" + text + ") closes more groups than it opens";
        return nullptr;
      }
      std::unique_ptr<Term> group = std::move(open.back());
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
        leaf->m_ValueID = hooks.researchId ? hooks.researchId(name) : 0;
      } else {
        leaf->m_ValueID = hooks.sobStaticId ? hooks.sobStaticId(name) : 0;
      }
      innermost().m_SubTerms.push_back(std::move(leaf));
    }
  }
  return root;
}

bool DependencyData::SetDependencies(const std::string& research, const std::string& shipSubSystems,
                                     const std::string& fleetSubSystems, std::string* error) {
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
  const bool research = !m_pResearchDependency || m_pResearchDependency->Test(m_pPlayer, ship);
  const bool onShip = !ship || !m_pShipSubSystemDependency || m_pShipSubSystemDependency->Test(m_pPlayer, ship);
  const bool inFleet = !m_pFleetSubSystemDependency || m_pFleetSubSystemDependency->Test(m_pPlayer, nullptr);
  return m_pPlayer && research && onShip && inFleet;
}
