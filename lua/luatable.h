#pragma once
// Typed field readers over the current table of a LuaConfig: the tuning loaders read whole
// records of fields with defaults, ranges and messages through them. The caller usually makes
// a named table current with PushTableEx and passes that name as the context of the messages.

#include <string>

#include "core/math/vector.h"
#include "lua/luaconfig.h"

/// Where the field readers send their messages.
class __LCMsg {
 public:
  virtual ~__LCMsg() = default;
  /// Receives one finished message.
  virtual void Write(const char* text) const = 0;
};

/// Writes each message as one trace line.
class __LCMsgTrace : public __LCMsg {
 public:
  void Write(const char* text) const override;
};

/// Reads field as an unsigned 32-bit value (0 to 4294967295, truncated); false, result
/// untouched, when it is missing, no number or outside that range.
bool __LCGetVal(LuaConfig& config, const char* field, unsigned long& result);
/// Reads field as a signed 32-bit value (truncated toward zero); false outside that range.
bool __LCGetVal(LuaConfig& config, const char* field, long& result);
/// True when the number is not 0; false when the field is no number.
bool __LCGetVal(LuaConfig& config, const char* field, bool& result);
/// Rounded to single precision; false when the field is no number.
bool __LCGetVal(LuaConfig& config, const char* field, float& result);

/// Reads field into result; when it does not read, writes "<context> field '<field>' is
/// missing, setting to default" to msg and takes def. For vector3 and vector4 the field is an
/// array of up to 3 or 4 numbers; components it does not give come from def.
/// Instances: bool, float, unsigned long, long, vector3, vector4.
template <class T>
void __LCGetVal(LuaConfig& config, const char* context, const char* field, const T& def, T& result,
                const __LCMsg& msg);

/// Reads field into result, clamped to min .. max ("... is out of bounds, clipping to valid
/// range" when clamped; NaN is out of bounds and gives min); a missing field gives min ("... is
/// missing, setting to min").
/// Instances: float, long.
template <class T>
void __LCGetVal(LuaConfig& config, const char* context, const char* field, const T& min, const T& max, T& result,
                const __LCMsg& msg);

/// Reads field as text into result and returns whether it read; a missing field leaves result
/// as it was and writes nothing (def and msg are not used), so callers clear result first.
bool __LCGetString(LuaConfig& config, const char* context, const char* field, const char* def, std::string& result,
                   const __LCMsg& msg);

/// Calls visit (n) with each entry n, "1", "2", ... of the current table made current, in order, up
/// to the first missing number; entries that are no tables are skipped.
template <class Visit>
void LuaForEachNumberedTable(LuaConfig& config, Visit&& visit) {
  for (int n = 1;; ++n) {
    const std::string key = std::to_string(n);
    const LuaConfig::LuaType type = config.GetType(key.c_str());
    if (type == LuaConfig::LT_NIL) break;
    if (type != LuaConfig::LT_TABLE) continue;
    config.PushTable(key.c_str());
    visit(n);
    config.PopTable();
  }
}
