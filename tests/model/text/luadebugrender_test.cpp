// The script functions of debug drawing in a state that opened the library by its name.
#include "model/text/luadebugrender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/applua.h"
#include "app/appsystems.h"
#include "lua/luaconfig.h"
#include "lua/lualibrary.h"
#include "lua/upcalls.h"
#include "model/text/debugrender.h"

namespace {

// Static storage lets the alert lambda append here without a capture. SetUp empties it, so a test
// sees only the messages raised by its own scripts.
std::vector<std::string> s_alerts;

class LuaDebugRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_alerts.clear();
    LuaUpCalls lua;
    lua.alert = [](const char* text) { s_alerts.emplace_back(text); };
    setLuaUpCalls(lua);
    // The fixture's own proxy is the back end, so what a script sends through the library can be
    // read straight from proxy.
    DebugRender::Register(&proxy);
    state.RegisterDefaultLibs(LuaConfig::kLibBase);
    // A fatal failure here makes gtest skip the test body, so no test runs its scripts against a
    // state without the library.
    ASSERT_TRUE(state.RegisterLibrary("debugrender"));
  }
  void TearDown() override {
    // The functions leave the script state while the proxy is still registered. The proxy goes
    // next, and the empty up-calls then take the alert lambda out.
    state.DeRegisterLibrary("debugrender");
    DebugRender::Unregister(&proxy);
    setLuaUpCalls({});
  }
  // Runs a small script that stores the type name in the global kind, then reads that global back.
  // For "dr_clear" the script is kind = type(dr_clear), which gives "function" while the library
  // is registered and "nil" otherwise. The type function itself comes from the base library opened
  // in SetUp.
  std::string typeOf(const char* name) {
    const std::string script = std::string("kind = type(") + name + ")";
    EXPECT_TRUE(state.RunString(script.c_str(), false));
    std::string kind;
    state.GetString("kind", kind);
    return kind;
  }

  DebugRenderProxyImp proxy;
  LuaConfig state{"debugrender test"};
};

TEST_F(LuaDebugRenderTest, TheLibraryIsTheProgramsInstanceUnderItsName) {
  EXPECT_EQ(LuaLibMan::GetLibrary("debugrender"), &LuaDebugRenderLib::instance());
}

TEST_F(LuaDebugRenderTest, ATextGoesIntoANewShownAutoClearingChannelInTheDefaultFont) {
  ASSERT_TRUE(state.RunString("dr_text2d(\"new\", 0.1, 0.2, \"hi\", 0, 128, 255)", false));
  ASSERT_NE(proxy.find("new"), nullptr);
  EXPECT_TRUE(proxy.GetDisplay("new"));
  EXPECT_TRUE(proxy.GetAutoClear("new"));
  ASSERT_EQ(proxy.find("new")->text2D.size(), 1u);
  const DebugRender::Text2D& text = proxy.find("new")->text2D[0];
  EXPECT_FLOAT_EQ(text.x, 0.1f);
  EXPECT_FLOAT_EQ(text.y, 0.2f);
  EXPECT_STREQ(text.text, "hi");
  // The components are divided by 256, not 255: 128 gives 0.5 and 255 gives 0.99609375. The script
  // passes no alpha, and it comes out as 1.
  EXPECT_EQ(text.colour, vector4(0.0f, 0.5f, 0.99609375f, 1.0f));
  EXPECT_EQ(text.justification, 0);
  EXPECT_EQ(text.font, "default");

  // The channel still holds "hi", so this text lands at index 1. Of its 200 characters 127 are
  // kept.
  ASSERT_TRUE(state.RunString(("dr_text2d(\"new\", 0, 0, \"" + std::string(200, 'z') + "\", 1, 1, 1)").c_str(), false));
  EXPECT_EQ(std::string(proxy.find("new")->text2D[1].text), std::string(127, 'z'));
}

TEST_F(LuaDebugRenderTest, TheChannelFunctionsReachTheBackEnd) {
  // Lua has no false: a flag is 0, and nil is refused as a missing number.
  EXPECT_FALSE(state.RunString("dr_setdisplay(\"shown\", nil)", false));
  // Drops whatever the refused nil call reported, so the empty check at the end covers only the
  // calls after it.
  s_alerts.clear();
  // Setting a flag on an unknown name makes the channel, and the other flag keeps its default:
  // "hidden" still clears itself.
  ASSERT_TRUE(state.RunString("dr_setdisplay(\"hidden\", 0) dr_setautoclear(\"kept\", 0)", false));
  EXPECT_NE(proxy.find("hidden"), nullptr);
  EXPECT_FALSE(proxy.GetDisplay("hidden"));
  EXPECT_TRUE(proxy.GetAutoClear("hidden"));
  EXPECT_FALSE(proxy.GetAutoClear("kept"));
  // Unlike the setters, clearing an unknown name makes no channel. It raises no alert and leaves
  // the text in "kept" alone.
  ASSERT_TRUE(state.RunString("dr_text2d(\"kept\", 0, 0, \"t\", 0, 0, 0) dr_clear(\"unknown\")", false));
  EXPECT_EQ(proxy.find("unknown"), nullptr);
  EXPECT_EQ(proxy.find("kept")->text2D.size(), 1u);
  ASSERT_TRUE(state.RunString("dr_clear(\"kept\")", false));
  // Clearing empties the channel but keeps it, so find still returns it.
  EXPECT_TRUE(proxy.find("kept")->text2D.empty());
  EXPECT_TRUE(s_alerts.empty());
}

TEST_F(LuaDebugRenderTest, AWrongArgumentFailsThatCallWithTheBindingsMessage) {
  EXPECT_FALSE(state.RunString("dr_text2d(\"c\", \"left\", 0.2, \"hi\", 0, 0, 0)", false));
  std::string alerts;
  // The alerts are joined, so the checks hold however many pieces the message arrives in.
  for (const std::string& a : s_alerts) alerts += a;
  EXPECT_NE(alerts.find("dr_text2d"), std::string::npos) << alerts;
  EXPECT_NE(alerts.find("dr_text2d(channel, x, y, text, red, green, blue)"), std::string::npos) << alerts;
  // The bad x is refused before the channel is made, so the failed call leaves nothing behind.
  EXPECT_EQ(proxy.find("c"), nullptr);
  // The state goes on.
  EXPECT_TRUE(state.RunString("dr_text2d(\"c\", 0.5, 0.2, \"hi\", 0, 0, 0)", false));
  EXPECT_EQ(proxy.find("c")->text2D.size(), 1u);
}

TEST_F(LuaDebugRenderTest, DeregisteringRemovesTheFourFunctions) {
  for (const char* name : {"dr_text2d", "dr_setdisplay", "dr_setautoclear", "dr_clear"})
    EXPECT_EQ(typeOf(name), "function") << name;
  ASSERT_TRUE(state.DeRegisterLibrary("debugrender"));
  for (const char* name : {"dr_text2d", "dr_setdisplay", "dr_setautoclear", "dr_clear"})
    EXPECT_EQ(typeOf(name), "nil") << name;
  // TearDown deregisters the library once more, so it is put back here.
  ASSERT_TRUE(state.RegisterLibrary("debugrender"));
}

TEST(DebugRenderAppState, TheApplicationsStateHasTheFunctionsFromItsLibraryList) {
  LuaConfig app("application");
  ASSERT_TRUE(AppLua::Initialize(&app));
  // Each present function adds the word "function", so one comparison covers all four.
  ASSERT_TRUE(app.RunString("kind = type(dr_text2d) .. type(dr_setdisplay) .. type(dr_setautoclear) .. type(dr_clear)", false));
  std::string kind;
  app.GetString("kind", kind);
  EXPECT_EQ(kind, "functionfunctionfunctionfunction");
  AppLua::Shutdown(&app);
  // Shutdown takes the functions away but leaves the state usable: this script still runs and
  // finds type.
  ASSERT_TRUE(app.RunString("kind = type(dr_text2d)", false));
  app.GetString("kind", kind);
  EXPECT_EQ(kind, "nil");
}

// The application's entries as the start-up row, its shut-down and the game start call them.
AppSystem<void()> s_register{CallName::DebugRender_Register};
AppSystem<void()> s_unregister{CallName::DebugRender_Unregister};
AppSystem<bool()> s_clearQueue{CallName::GameInit_clearDebugRenderQueue, false};

TEST(DebugRenderAppCalls, StartUpMakesTheBackEndTheGameStartEmptiesItAndShutDownDropsIt) {
  debugRenderInstallAppCalls();
  s_register();
  DebugRenderProxy* backEnd = DebugRender::s_pProxy;
  ASSERT_NE(backEnd, nullptr);
  s_register();  // a second start-up keeps the one back end
  EXPECT_EQ(DebugRender::s_pProxy, backEnd);
  DebugRender::SetAutoClear("a", false);
  DebugRender::Draw(DebugRender::Point2D{}, "a");
  DebugRender::Draw(DebugRender::Point2D{}, "b");
  // The cast relies on start-up having made a DebugRenderProxyImp, as s_pProxy has only the base
  // type.
  auto* imp = static_cast<DebugRenderProxyImp*>(backEnd);
  EXPECT_EQ(imp->find("a")->point2D.size(), 1u);
  // The game start empties "a" although its auto-clear is off, and leaves that flag as it was set.
  EXPECT_TRUE(s_clearQueue());
  EXPECT_TRUE(imp->find("a")->point2D.empty());
  EXPECT_TRUE(imp->find("b")->point2D.empty());
  EXPECT_FALSE(imp->GetAutoClear("a"));
  s_unregister();
  EXPECT_EQ(DebugRender::s_pProxy, nullptr);
  EXPECT_TRUE(s_clearQueue());  // nothing to clear, nothing fails
  // The entries live as long as the program, so they are uninstalled here to keep the calls out of
  // later tests. Their template types differ, hence the casts to the common base.
  for (AppSystemBase* entry : {static_cast<AppSystemBase*>(&s_register), static_cast<AppSystemBase*>(&s_unregister),
                               static_cast<AppSystemBase*>(&s_clearQueue)})
    entry->uninstall();
}

}  // namespace
