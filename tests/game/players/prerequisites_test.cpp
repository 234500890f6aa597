/*
 * Tests the small expression language that decides whether an item may be built or researched.
 * LoadTerm turns a text with &, |, ! and parentheses into a tree, and Test evaluates it against
 * the research marked as done in the fake build world. DependencyData combines three such
 * expressions, for research, ship and fleet, and the later tests check when each one counts and
 * what a refused text leaves behind. State in the build world is shared, so the fixture installs
 * and removes it around each test.
 */
#include "game/players/prerequisites.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/game/players/build_fixture.h"

namespace {

using vr2test::BuildWorld;
using vr2test::FakeShip;

class Prerequisites : public ::testing::Test {
 protected:
  void SetUp() override { BuildWorld::install(); }
  void TearDown() override { BuildWorld::uninstall(); }

  // Whether the research expression is met with the named research done.
  static bool met(const std::string& text, const std::set<std::string>& done) {
    // Starts from nothing done, so one case cannot satisfy the next. Names are turned into ids
    // because the set holds ids.
    BuildWorld::researchDone().clear();
    for (const std::string& name : done) BuildWorld::researchDone().insert(BuildWorld::researchId(name));
    std::string error;
    auto tree = LoadTerm(text, Term::Research, &error);
    EXPECT_TRUE(tree) << text << ": " << error;
    // A text that does not parse has already failed the check above, and it gives false here
    // instead of following a null tree.
    return tree && tree->Test(nullptr, nullptr);
  }
};

TEST_F(Prerequisites, EvaluateLeftToRightWithParenthesesOnlyGrouping) {
  struct Case {
    const char* text;
    std::set<std::string> done;
    bool met;
  };
  // Operators have no precedence. With only A done, "A | B & C" is (true | false) & false, which
  // is false. Empty groups are true, even when negated, and an operator lacking one operand leaves
  // the result to the other.
  const Case cases[] = {
      {"", {}, true},
      {"()", {}, true},
      {"!()", {}, true},
      {"A | B & C", {"A"}, false},  // (A | B) & C
      {"A | (B & C)", {"A"}, true},
      {"A | B & C", {"A", "C"}, true},
      {"&A", {"A"}, true},
      {"&A", {}, false},
      {"A&", {"A"}, true},
      {"A&", {}, false},
      {"A & (B", {"A"}, true},  // the open group is dropped
      {"A & (B", {}, false},
      {"!A", {}, true},
      {"!A", {"A"}, false},
      {"!(!A)", {"A"}, true},
      {"!(!A)", {}, false},
      {"a", {"A"}, true},
      {" Ion\tCannon ", {"IonCannon"}, true},
      {"A & B", {"A"}, false},
      {"A | B", {"B"}, true},
      {"Unknown", {"A"}, false},
      {"(A | B) & !(C | D)", {"B"}, true},
      {"(A | B) & !(C | D)", {"B", "D"}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(met(c.text, c.done), c.met) << "\"" << c.text << "\"";
}

TEST_F(Prerequisites, NamesReadUpToAnOperator) {
  std::string name;
  std::size_t pos = 0;
  // Reading stops on the & at index 4 without consuming it. An exclamation mark inside a name
  // belongs to the name.
  ReadString(name, "ab!c&d", pos);
  EXPECT_EQ(name, "ab!c");
  EXPECT_EQ(pos, 4u);
  ReadString(name, "xyz", pos = 0);
  EXPECT_EQ(name, "xyz");
  EXPECT_EQ(pos, 3u);
}

TEST_F(Prerequisites, MoreClosingThanOpeningParenthesesIsRefusedByName) {
  for (const char* text : {"A)", "(A))", ")A("}) {
    std::string error;
    EXPECT_EQ(LoadTerm(text, Term::Research, &error), nullptr) << text;
    // The message quotes the whole text in added parentheses, so "A)" appears as "(A))".
    EXPECT_NE(error.find(std::string("(") + text + ")"), std::string::npos) << error;
  }
  DependencyData item;
  std::string error;
  ASSERT_TRUE(item.SetDependencies("A", "", "", &error));
  // The research text B is valid, but the fleet text is not. Nothing is stored unless all three
  // parse, so A stays.
  EXPECT_FALSE(item.SetDependencies("B", "", "X)", &error));
  ASSERT_NE(item.m_pResearchDependency, nullptr);
  EXPECT_EQ(item.m_pResearchDependency->m_SubTerms.at(0)->m_ValueID, BuildWorld::researchId("A"))
      << "a refused expression leaves the item as it was";
}

TEST_F(Prerequisites, ShipExpressionCountsOnlyWithAShipAndFleetExpressionAlways) {
  static std::set<uint32_t> s_active;
  PlayersUpCalls hooks = playersUpCalls();
  hooks.subSystemTypeActive = [](const Player*, uint32_t id) { return s_active.count(id) != 0; };
  setPlayersUpCalls(hooks);
  DependencyData item;
  item.m_pPlayer = reinterpret_cast<Player*>(&item);  // any player; the hooks do not look at it
  std::string error;
  ASSERT_TRUE(item.SetDependencies("", "Bay", "Core", &error));
  FakeShip ship;
  EXPECT_FALSE(item.allDependenciesMet(nullptr)) << "no active Core in the fleet";
  s_active.insert(BuildWorld::idOf("Core"));
  EXPECT_TRUE(item.allDependenciesMet(nullptr)) << "without a ship the ship expression does not count";
  EXPECT_FALSE(item.allDependenciesMet(ship.ship()));
  ship.present.insert(BuildWorld::idOf("Bay"));
  EXPECT_TRUE(item.allDependenciesMet(ship.ship()));
  ship.present.clear();
  DependencyData::s_dependenciesAlwaysTrue = true;
  // The ship has no Bay here, so only the override can make this true.
  EXPECT_TRUE(item.allDependenciesMet(ship.ship()));
  // The flag is shared by all items, so it is cleared before the next check and before other tests
  // run.
  DependencyData::s_dependenciesAlwaysTrue = false;
  item.m_pPlayer = nullptr;
  EXPECT_FALSE(item.allDependenciesMet(nullptr)) << "an item without a player is never met";
  s_active.clear();
}

}  // namespace
