#include "app/luarulesystem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "app/upcalls.h"
#include "base/tktimer.h"
#include "core/byteio.h"
#include "core/debug.h"
#include "lua.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"
#include "lua/luasteps.h"

namespace {

const char kRuleToken[] = "LuaRule";
// A saved rule's fixed bytes: name length, removed flag, elapsed time and interval.
constexpr unsigned kRuleFixedBytes = 4 + 1 + 4 + 4;

struct Rule {
  std::string name;
  bool removed = false;
  float elapsed = 0.0f;
  float interval = 0.0f;
};

// A name a rule may carry: not null, not empty, at most the longest name.
bool usableName(const char* name) {
  return name != nullptr && name[0] != '\0' && std::strlen(name) <= LuaRuleSystem::kMaxNameLength;
}

}  // namespace

struct LuaRuleSystem::Impl {
  LuaConfig* state = nullptr;
  LuaBinding::Obj add, remove, addInterval, exists;
  // Pointers, so that a rule's record stays put while its function adds rules.
  std::vector<std::unique_ptr<Rule>> rules;
};

const SaveData LuaRuleSystem::kSaveRows[1] = {
    VR2_SAVE_ROW(LuaRuleSystem, m_pimpl, 1, 0, SK_Callback, SDF_Deterministic, &LuaRuleSystem::saveRules,
                 &LuaRuleSystem::restoreRules),
};

LuaRuleSystem::LuaRuleSystem() : m_pimpl(std::make_unique<Impl>()) {}

LuaRuleSystem::~LuaRuleSystem() = default;

void LuaRuleSystem::Init(LuaConfig* state) {
  Impl& p = *m_pimpl;
  p.state = state;
  p.add = LuaBinding::Bind(state, "Rule_Add", this, &LuaRuleSystem::Rule_Add, "");
  p.remove = LuaBinding::Bind(state, "Rule_Remove", this, &LuaRuleSystem::Rule_Remove, "");
  p.addInterval = LuaBinding::Bind(state, "Rule_AddInterval", this, &LuaRuleSystem::Rule_AddInterval, "");
  p.exists = LuaBinding::Bind(state, "Rule_Exists", static_cast<const LuaRuleSystem*>(this), &LuaRuleSystem::Rule_Exists, "");
}

void LuaRuleSystem::Shutdown() {
  Impl& p = *m_pimpl;
  p.rules.clear();
  p.add.Reset();
  p.remove.Reset();
  p.addInterval.Reset();
  p.exists.Reset();
}

void LuaRuleSystem::append(const char* name, float interval) {
  auto rule = std::make_unique<Rule>();
  rule->name = name;
  rule->interval = interval;
  m_pimpl->rules.push_back(std::move(rule));
}

void LuaRuleSystem::Rule_Add(const char* name) {
  if (usableName(name)) append(name, 0.0f);
}

void LuaRuleSystem::Rule_AddInterval(const char* name, float interval) {
  // The stored interval sits just below the requested one, so that a sum of steps that should
  // equal it (0.1 + 0.1 in single precision) passes it.
  if (usableName(name)) append(name, interval - 0.0001f);
}

void LuaRuleSystem::Rule_Remove(const char* name) {
  if (name == nullptr || name[0] == '\0') return;
  for (const auto& rule : m_pimpl->rules) {
    if (std::strncmp(rule->name.c_str(), name, kMaxNameLength) == 0) {
      rule->removed = true;
      return;
    }
  }
}

bool LuaRuleSystem::Rule_Exists(const char* name) const {
  if (name == nullptr) return false;
  for (const auto& rule : m_pimpl->rules)
    if (rule->name == name) return true;
  return false;
}

unsigned LuaRuleSystem::RuleCount() const { return static_cast<unsigned>(m_pimpl->rules.size()); }

void LuaRuleSystem::RunRules(float elapsed) {
  Impl& p = *m_pimpl;
  const AppUpCalls& calls = appUpCalls();
  // The profiler is the only reader of the clock here: unfilled, nothing is timed.
  const bool profiled = calls.rulesProfilerUpdate.filled();
  if (calls.rulesProfilerPreUpdate.filled()) calls.rulesProfilerPreUpdate();
  float total = 0.0f;
  lua_State* L = p.state != nullptr ? p.state->GetState() : nullptr;
  // The rules run again every step: each call of one gets the per-call budget, and the state
  // keeps its own budget for the files it loads.
  const unsigned long loadBudget = L != nullptr ? LuaGetStepBudget(L) : 0;
  if (L != nullptr) LuaSetStepBudget(L, LuaSteps::kFrameCall);
  // The size is read afresh each time: rules added by a rule's function run in this run.
  for (std::size_t i = 0; i < p.rules.size();) {
    Rule* rule = p.rules[i].get();
    if (rule->removed) {
      p.rules.erase(p.rules.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    Timer watch(Timer::eMilliseconds);
    if (profiled) watch.start();
    rule->elapsed += elapsed;
    if (rule->elapsed > rule->interval && L != nullptr) {
      // The name is copied: the function may add rules, and the list may grow under it.
      const std::string name = rule->name;
      const int top = lua_gettop(L);
      lua_getglobal(L, name.c_str());
      if (lua_isfunction(L, -1)) {
        lua_call(L, 0, 0);
      }
      lua_settop(L, top);
      p.rules[i]->elapsed = 0.0f;
    }
    if (profiled) {
      const float ms = watch.getElapsedTimeReal();
      calls.rulesProfilerUpdate(p.rules[i]->name.c_str(), ms);
      total += ms;
    }
    ++i;
  }
  if (L != nullptr) LuaSetStepBudget(L, loadBudget);
  if (calls.rulesProfilerPostUpdate.filled()) calls.rulesProfilerPostUpdate(total);
}

void LuaRuleSystem::DumpRules() const {
  dbTracef("Dumping all running lua rules");
  for (const auto& rule : m_pimpl->rules) dbTracef("%s", rule->name.c_str());
}

bool LuaRuleSystem::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "LuaRuleSystem", kSaveRows, 1);
}

bool LuaRuleSystem::restore(SaveGameData* data) { return restoreDescribed(data, "LuaRuleSystem", kSaveRows, 1); }

bool LuaRuleSystem::saveRules(void* field, SaveGameData* data, SaveType) {
  const Impl& p = **static_cast<std::unique_ptr<Impl>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(p.rules.size()));
  s.writeNewLine();
  for (const auto& rule : p.rules) {
    s.writeToken(kRuleToken);
    uint8_t word[4];
    ByteWriter(word, 4).U32BE(static_cast<uint32_t>(rule->name.size()));
    s.writeEntry(word, 4);
    if (!rule->name.empty()) s.writeEntry(rule->name.data(), static_cast<unsigned>(rule->name.size()));
    const uint8_t removed = rule->removed ? 1 : 0;
    s.writeEntry(&removed, 1);
    ByteWriter(word, 4).F32BE(rule->elapsed);
    s.writeEntry(word, 4);
    ByteWriter(word, 4).F32BE(rule->interval);
    s.writeEntry(word, 4);
  }
  s.writeNewLine();
  return true;
}

bool LuaRuleSystem::restoreRules(void* field, SaveGameData* data) {
  Impl& p = **static_cast<std::unique_ptr<Impl>*>(field);
  SaveStream& s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  if (!s.canHold(count, kRuleFixedBytes)) return data->fail("the rule count %u of the rule list is larger than the bytes left", count);
  for (unsigned k = 0; k < count; ++k) {
    if (!data->seekToToken(kRuleToken)) continue;
    uint8_t word[4];
    if (!s.readEntry(word, 4)) return false;
    const uint32_t length = ByteReader(word, 4).U32BE();
    if (!s.canHold(length, 1)) return data->fail("the name length %u of a rule is larger than the bytes left", length);
    std::string name(length, '\0');
    if (length > 0 && !s.readEntry(name.data(), length)) return false;
    auto rule = std::make_unique<Rule>();
    rule->name = name.substr(0, std::min<std::size_t>(std::strlen(name.c_str()), kMaxNameLength));
    uint8_t removed = 0, elapsed[4], interval[4];
    if (!s.readEntry(&removed, 1) || !s.readEntry(elapsed, 4) || !s.readEntry(interval, 4)) return false;
    rule->removed = removed != 0;
    rule->elapsed = ByteReader(elapsed, 4).F32BE();
    rule->interval = ByteReader(interval, 4).F32BE();
    // An empty name cannot be run or removed: such a record is dropped.
    if (!rule->name.empty()) p.rules.push_back(std::move(rule));
  }
  return true;
}

// ---- the application's global state ---------------------------------------------------------------

namespace {
std::unique_ptr<LuaRuleSystem>& appRules() {
  static std::unique_ptr<LuaRuleSystem> s_rules;
  return s_rules;
}
}  // namespace

bool LuaRuleSystemInstallAppCalls() {
  const bool init = AppSystemInstall<void(LuaConfig*)>(CallName::LuaRuleSystem_Init, [](LuaConfig* state) {
    appRules() = std::make_unique<LuaRuleSystem>();
    appRules()->Init(state);
  });
  const bool shutdown = AppSystemInstall<void()>(CallName::LuaRuleSystem_Shutdown, [] {
    if (appRules()) appRules()->Shutdown();
    appRules().reset();
  });
  const bool run = AppSystemInstall<void(float)>(CallName::LuaRuleSystem_RunRules, [](float elapsed) {
    if (appRules()) appRules()->RunRules(elapsed);
  });
  return init && shutdown && run;
}
