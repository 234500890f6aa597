// The style sheet made from settings and sheet files written by the tests, and the string table.
#include "ui/elements/stylesheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/appcalls.h"
#include "core/initlist/initlist.h"
#include "support/report_capture.h"
#include "tests/ui/elements/elements_fixture.h"
#include "ui/elements/element.h"
#include "ui/elements/elementsinstall.h"
#include "ui/elements/stringtable.h"

namespace {

using elementstest::Describe;
using elementstest::ElementsTest;
using UI::InterfaceElement;
using UI::StyleSheet;

// Writes a settings file and Lua sheet files into the test directory, builds the one current style
// sheet from them and checks the styles, attributes and reports that result. Files have to be
// written before StyleSheet::Create(), which reads them; element() then looks a style up through
// the fixture's own Lua state. Later tests run the same creation through a start-up row and
// through the application's entries. The string table tests at the end follow the same pattern
// with another shared object, which has to be destroyed before new files can be read.
class StyleSheetTest : public ElementsTest {
 protected:
  /// Settings naming the sheets (name, file) in that order.
  void settings(const std::string& sheets) { dir.write("UI/NewUI/UISettings.lua", "StyleSheets = { " + sheets + " }\n"); }
  const InterfaceElement* element(const char* name) {
    return StyleSheet::Current() != nullptr ? StyleSheet::Current()->FindElementStyle(state, name) : nullptr;
  }
  // Handed to the style lookups and to Describe(). Tests add tables to it with RunString(),
  // independently of the sheet files on disk.
  LuaConfig state{""};
};

TEST_F(StyleSheetTest, TheFirstSheetDefiningAStyleKeepsIt) {
  settings("First = { filename = 'data:first.lua' }, Second = { filename = 'data:second.lua' }");
  dir.write("first.lua", "First = { Big = { type = 'InterfaceElement', size = {10, 10} } }\n");
  dir.write("second.lua",
            "Second = { Big = { type = 'InterfaceElement', size = {99, 99} },"
            " StringAttributes = { { name = 'Red', string = '255,0,0' } } }\n");
  ASSERT_TRUE(StyleSheet::Create());
  EXPECT_FALSE(StyleSheet::Create());  // one sheet
  StyleSheet* sheet = StyleSheet::Current();
  // Two sheets define Big, so a count of 1 shows that the duplicate is dropped and not stored
  // beside the first.
  EXPECT_EQ(sheet->StyleCount(StyleSheet::kElement), 1u);
  // The sheets load in the settings table's order; the name is the last one's.
  const bool firstLoadedFirst = sheet->GetName() == "Second";
  ASSERT_NE(element("Big"), nullptr);
  // Lua does not define the order in which a table's named keys are visited, so either sheet may
  // come first. If the name is "Second", First was loaded before it and 10 by 10 stays; otherwise
  // 99 by 99 does.
  EXPECT_EQ(element("Big")->m_size, firstLoadedFirst ? (UI::Size{10, 10}) : (UI::Size{99, 99}));
  EXPECT_EQ(element("Big")->m_name, "Big");
  EXPECT_STREQ(sheet->FindAttribute("Red"), "255,0,0");
  EXPECT_TRUE(StyleSheet::Destroy());
  EXPECT_FALSE(StyleSheet::Destroy());
}

TEST_F(StyleSheetTest, DefaultsAndUntypedTablesLoadOnDemand) {
  settings("Sheet = { filename = 'data:sheet.lua' }");
  dir.write("sheet.lua",
            "Sheet = { defaultElementStyle = 'Later',"
            " Later = { type = 'InterfaceElement', marginWidth = 6 },"
            " Untyped = { marginHeight = 2 },"
            " Wrong = { type = 'Widget' },"
            " StringAttributes = { { name = 'A', string = 'one' }, { name = 'A', string = 'two' }, 5, { name = 'B' } } }\n");
  // Has to exist before Create(), because the bad entries are reported while the sheet is being
  // built.
  vr2test::ReportCapture reports;
  ASSERT_TRUE(StyleSheet::Create());
  StyleSheet* sheet = StyleSheet::Current();
  ASSERT_NE(sheet->DefaultElementStyle(), nullptr);
  EXPECT_EQ(sheet->DefaultElementStyle()->m_marginWidth, 6);
  // Later is both the default and an ordinary entry, yet counts once. Untyped and Wrong add
  // nothing to the count.
  EXPECT_EQ(sheet->StyleCount(StyleSheet::kElement), 1u);  // built once
  EXPECT_TRUE(reports.contains("Style Wrong of type Widget does not exist in stylesheet"));
  // Entries count from 1: the two named A, the number 5, then B, which has no string.
  EXPECT_TRUE(reports.contains("Bad string attribute in entry 4 of stylesheet"));
  // Attributes work the other way round from styles: the later 'two' replaces 'one'.
  EXPECT_STREQ(sheet->FindAttribute("A"), "two");

  // A style without "type" is still found by name, in a state holding a table named like the sheet.
  ASSERT_TRUE(state.RunString("Sheet = { Untyped = { marginHeight = 2 } }", false));
  ASSERT_NE(element("Untyped"), nullptr);
  EXPECT_EQ(element("Untyped")->m_marginHeight, 2);
  EXPECT_EQ(element("Nothing"), nullptr);
  EXPECT_TRUE(reports.contains("Error, Nothing style not found in LuaConfig file"));

  // Elements made in code start from the default style.
  InterfaceElement made(nullptr, "made");
  EXPECT_EQ(made.m_marginWidth, 6);
  EXPECT_EQ(made.m_name, "made");
}

// An element built from a description takes the fields and children of the style it names, and its
// own fields go on top. A colour may also be the name of a string attribute that holds its
// numbers.
TEST_F(StyleSheetTest, DescriptionsCopyTheirStyleOrWarnAndKeepTheDefaults) {
  settings("Sheet = { filename = 'data:sheet.lua' }");
  dir.write("sheet.lua",
            "Sheet = { Panel = { type = 'InterfaceElement', borderWidth = 3; { type = 'Frame', name = 'inside' } },"
            " StringAttributes = { { name = 'Orange', string = '255, 128, 0' }, { name = 'Pair', string = '1,2' } } }\n");
  ASSERT_TRUE(StyleSheet::Create());
  vr2test::ReportCapture reports;
  std::unique_ptr<InterfaceElement> styled(Describe(state, "Root = { style = 'Panel', name = 'mine' }"));
  EXPECT_EQ(styled->m_borderWidth, 3);
  EXPECT_EQ(styled->m_name, "mine");
  // The child is described in Panel alone, so finding it here shows that a style's children are
  // copied along with its plain fields.
  ASSERT_EQ(styled->m_children.size(), 1u);
  EXPECT_EQ(styled->m_children[0]->m_name, "inside");

  std::unique_ptr<InterfaceElement> missing(Describe(state, "Root = { style = 'Absent' }"));
  EXPECT_TRUE(reports.contains("Absent could not be found in the stylesheet"));
  // This sheet names no default style, so 0 and "unnamed" are what an element has without any
  // style.
  EXPECT_EQ(missing->m_borderWidth, 0);
  EXPECT_EQ(missing->m_name, "unnamed");

  std::unique_ptr<InterfaceElement> coloured(
      Describe(state, "Root = { backgroundColor = {1, 1, 1, 77}, borderColor = 'Pair' }"));
  EXPECT_TRUE(UI::LoadColor(state, "nothing", coloured->m_backgroundColor) == false);
  ASSERT_TRUE(state.RunString("Colours = { c = 'Orange', p = 'Pair' }", false));
  state.PushTable("Colours");
  // Alpha starts at 77 so that the check below can tell a kept alpha from an overwritten one.
  Color_4b colour{1, 1, 1, 77};
  EXPECT_TRUE(UI::LoadColor(state, "c", colour));
  EXPECT_EQ(colour, (Color_4b{255, 128, 0, 77}));  // three numbers keep the alpha
  // '1,2' holds two numbers, too few for a colour.
  EXPECT_FALSE(UI::LoadColor(state, "p", colour));
  state.PopTable();
  EXPECT_EQ(coloured->m_borderColor, Color_4b{});
}

// A style may name another one as its prototype. Loop names itself, so following the name would
// lead back to Loop without end; the creation reports this, goes on, and keeps Loop's own margin
// of 1.
TEST_F(StyleSheetTest, AStyleNamingItselfGetsNoPrototypeInsteadOfRecursing) {
  settings("Sheet = { filename = 'data:sheet.lua' }");
  dir.write("sheet.lua", "Sheet = { Loop = { type = 'InterfaceElement', style = 'Loop', marginWidth = 1 } }\n");
  vr2test::ReportCapture reports;
  ASSERT_TRUE(StyleSheet::Create());
  EXPECT_TRUE(reports.contains("Style Loop names itself"));
  ASSERT_NE(element("Loop"), nullptr);
  EXPECT_EQ(element("Loop")->m_marginWidth, 1);
}

// What used to end the program fails the interface's start-up row with the message.
TEST_F(StyleSheetTest, BadSettingsFailTheStartUpRowWithTheirMessage) {
  // The cases stop the creation at different points: no settings file, no StyleSheets section, an
  // entry without a usable filename (a wrong key or a plain string), and a sheet file without the
  // table its entry names.
  struct Case {
    const char* settings;  ///< null: no settings file
    const char* sheet;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "", "Failed to load lua file DATA:\\UI\\NewUI\\UISettings.lua"},
      {"Other = {}", "", "StyleSheets section does not exist in UISettings.lua"},
      {"StyleSheets = { S = { file = 'x' } }", "", "Error, Must specify a filename for your stylesheet in UISettings.lua"},
      {"StyleSheets = { S = 'data:s.lua' }", "", "Error, Must specify a filename for your stylesheet in UISettings.lua"},
      {"StyleSheets = { S = { filename = 'data:s.lua' } }", "T = {}", "S section does not exist in stylesheet file data:s.lua"},
  };
  static bool (*s_create)() = nullptr;
  // The row's function has no captures, so it reaches the creation through this static pointer.
  s_create = [] { return StyleSheet::Create(); };
  const InitItem rows[] = {{"user interface", [] { return s_create(); }, nullptr, nullptr, nullptr},
                           {nullptr, nullptr, nullptr, nullptr, nullptr}};
  for (const Case& c : cases) {
    vr2test::TempDir data;
    // Drops the aliases set before, so that data: leads to this case's directory alone and no
    // earlier settings file is found.
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(data.path().c_str(), SM_ReadWrite)));
    if (c.settings != nullptr) data.write("UI/NewUI/UISettings.lua", c.settings);
    data.write("s.lua", c.sheet);
    InitList list{0, rows};
    const char* error = initStartupSystems(list, nullptr);
    ASSERT_NE(error, nullptr) << c.message;
    EXPECT_NE(std::string(error).find(c.message), std::string::npos) << error;
    // A failed creation must leave no sheet behind, since Create() returns false while one exists
    // and the next case would then fail for the wrong reason.
    EXPECT_EQ(StyleSheet::Current(), nullptr);
  }
}

TEST_F(StyleSheetTest, TheInstallAnswersTheApplicationsEntries) {
  // Connects the AppCall entries to the style sheet and the element class, so it comes before any
  // of them is used.
  elementsInstall();
  settings("Sheet = { filename = 'data:sheet.lua' }");
  dir.write("sheet.lua", "Sheet = { }\n");
  EXPECT_TRUE(AppCall::StyleSheetCreate());
  EXPECT_NE(StyleSheet::Current(), nullptr);
  EXPECT_TRUE(AppCall::StyleSheetDestroy());
  EXPECT_EQ(StyleSheet::Current(), nullptr);
  KeyBinderFunc binder = [](int, const wchar_t*, wchar_t* out, unsigned long) { out[0] = L'\0'; };
  AppCall::SetKeyBinder(binder);
  EXPECT_EQ(InterfaceElement::ms_keybinder, binder);
}

class StringTableTest : public ElementsTest {
 protected:
  // Create() keeps a table that already exists, so without this the next test would read the
  // entries of this one.
  void TearDown() override {
    UI::StringTable::Destroy();
    ElementsTest::TearDown();
  }
};

TEST_F(StringTableTest, TheFirstEntryOfANameWinsAndBadEntriesAreSkipped) {
  dir.write("UI/NewUI/UIStringTable.lua",
            "StringTable = { { name = 'Quit', string = 'Leave the game?' }, { name = 'Quit', string = 'Other' },"
            " { string = 'no name' }, { name = 'Odd', string = {} }, { name = 'Number', string = 1234 },"
            " { name = 'Empty', string = '$abc' } }\n");
  vr2test::ReportCapture reports;
  ASSERT_TRUE(UI::StringTable::Create());
  ASSERT_TRUE(UI::StringTable::Create());  // once
  const UI::StringTable* table = UI::StringTable::i();
  std::wstring text = L"unchanged";
  EXPECT_TRUE(table->GetString("Quit", text));
  EXPECT_EQ(text, L"Leave the game?");
  EXPECT_TRUE(reports.contains("Quit already exists in string table, it is mapped to Leave the game?"));
  EXPECT_TRUE(reports.contains("invalid name for entry 3 in string table"));
  // Odd's string is a table and is refused. Number's 1234 is accepted further down, as Lua lets a
  // number stand for a string.
  EXPECT_TRUE(reports.contains("invalid type for string in string table"));
  EXPECT_TRUE(table->GetString("Empty", text));
  // '$abc' comes back as an empty string, although the name counts as found.
  EXPECT_EQ(text, L"");
  EXPECT_TRUE(table->GetString("Number", text));

  text = L"unchanged";
  EXPECT_FALSE(table->GetString("Missing", text));
  // A miss leaves the caller's text alone, so a fallback can be put there beforehand.
  EXPECT_EQ(text, L"unchanged");
  EXPECT_TRUE(reports.contains("Missing does not exist in the string table"));
}

TEST_F(StringTableTest, AMissingFileOrSectionLeavesTheTableEmpty) {
  struct Case {
    const char* text;  ///< null: no file
    const char* warning;
  };
  const Case cases[] = {
      {nullptr, "Failed to load string table from file data:\\UI\\NewUI\\UIStringTable.lua, check syntax"},
      {"Other = {}", "section StringTable does not exists in lua file data:\\UI\\NewUI\\UIStringTable.lua"},
  };
  // Both cases share one directory, so the case without a file has to come before the one that
  // writes it.
  for (const Case& c : cases) {
    if (c.text != nullptr) dir.write("UI/NewUI/UIStringTable.lua", c.text);
    vr2test::ReportCapture reports;
    // Without this the second case would keep the table made by the first and its file would not
    // be read.
    UI::StringTable::Destroy();
    ASSERT_TRUE(UI::StringTable::Create());
    EXPECT_TRUE(reports.contains(c.warning)) << c.warning;
    std::wstring text;
    EXPECT_FALSE(UI::StringTable::i()->GetString("Anything", text));
  }
}

}  // namespace
