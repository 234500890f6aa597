/*
 * Supplies, as plain function pointers in SessionUpCalls and AiUpCalls, the makers of the computer
 * players and their managers and the script binding of the local player's proxy. Filling the slots
 * creates no player or manager; the makers do that when a slot is called. The proxy and its script
 * library form one file-wide pair, and a bind drops the old pair first, so binds may follow one
 * another without a drop between them.
 */
#include "game/ai/aiinstall.h"

#include <memory>

#include "app/appobj.h"
#include "game/ai/cpuplayer.h"
#include "game/ai/cpuplayerquery.h"
#include "game/ai/luacpulib.h"
#include "game/ai/upcalls.h"
#include "game/ai/simproxy.h"
#include "game/ai/cpublob.h"
#include "game/ai/cpubuildmanager.h"
#include "game/ai/cpuresearchmanager.h"
#include "game/ai/cpuresourcemanager.h"
#include "game/ai/resourceblob.h"
#include "game/ai/cpufleetcommand.h"
#include "game/session/upcalls.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"

namespace {

// The local player's proxy and its functions in the global state, replaced before each first
// step and dropped with the game.
struct LocalProxy {
  // Declared before lib and so destroyed after it, because lib is bound to this object.
  std::unique_ptr<SimProxy> proxy;
  LuaSimProxyLib lib;
};
LocalProxy s_local;

void dropLocalProxy() {
  // The library lets go before its proxy dies; the other order would leave it bound to a destroyed
  // object. This also runs on the first bind, when there is no proxy yet.
  s_local.lib.UnBind();
  s_local.proxy.reset();
}

void bindLocalProxy(int player) {
  dropLocalProxy();
  // A negative player or a missing universe still gives a proxy, made over a null player. Without
  // an application or a global state the proxy exists but the library stays unbound.
  s_local.proxy = std::make_unique<SimProxy>(universe != nullptr && player >= 0 ? universe->getPlayer(player) : nullptr);
  AppObj* app = AppObj::Instance();
  if (LuaConfig* state = app != nullptr ? app->GetGlobalLuaState() : nullptr) s_local.lib.Bind(*state, *s_local.proxy);
}

CpuPlayer* makeCpuPlayer(int) { return new VR2CpuPlayer(); }

CpuPlayerQuery* makePlayerQuery(CpuCommon& common) { return new CpuPlayerQuery(common); }
CpuFleetCommand* makeFleetCommand(CpuCommon& common) { return new CpuFleetCommand(common); }
CpuBlobManager* makeBlobManager(CpuCommon& common) { return new CpuBlobManager(common); }
CpuBuildManager* makeBuildManager(CpuCommon& common) { return new CpuBuildManager(common); }
CpuResearchManager* makeResearchManager(CpuCommon& common) { return new CpuResearchManager(common); }
CpuResourceManager* makeResourceManager(CpuCommon& common) { return new CpuResourceManager(common); }
ResourceBlobManager* makeResourceBlobManager(CpuCommon& common) { return new ResourceBlobManager(common); }

}  // namespace

void aiFillLocalProxyUpCalls(SessionUpCalls& session) {
  aiLuaLibrariesInstall();
  session.bindLocalProxy = &bindLocalProxy;
  session.dropLocalProxy = &dropLocalProxy;
}

void aiFillSessionUpCalls(SessionUpCalls& session) {
  aiFillLocalProxyUpCalls(session);
  session.makeCpuPlayer = &makeCpuPlayer;
  AiUpCalls ai;
  ai.makePlayerQuery = &makePlayerQuery;
  ai.makeFleetCommand = &makeFleetCommand;
  ai.makeBlobManager = &makeBlobManager;
  ai.makeBuildManager = &makeBuildManager;
  ai.makeResearchManager = &makeResearchManager;
  ai.makeResourceManager = &makeResourceManager;
  ai.makeResourceBlobManager = &makeResourceBlobManager;
  // Handed over last, once all seven slots are set.
  setAiUpCalls(ai);
}
