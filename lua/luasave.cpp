// Saving Lua variables as Lua text that reads back to the same values.

#include "lua/luasave.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/strings.h"
#include "core/streams/bytestream.h"
#include "lua/interp/codegen.h"
#include "lua/interp/opcodes.h"
#include "lua/luaconfig_data.h"

namespace {

// Stack slots one more level of nesting takes (the table, a key and a value, and the room
// that rawget and next need).
constexpr int kSlotsPerLevel = 8;
// The text must load: a chunk that needs more registers than the code generator gives one
// function fails to compile. A constructor holds its table in one register and its pending
// fields above it until every LFIELDS_PER_FLUSH elements or RFIELDS_PER_FLUSH keyed fields.
constexpr int kMaxRegisters = lua4::MAX_STACK;
constexpr size_t kListFlush = lua4::LFIELDS_PER_FLUSH;
constexpr size_t kRecordFlush = lua4::RFIELDS_PER_FLUSH;
constexpr size_t kFlushSize = 64 * 1024;
constexpr unsigned long kMaxIndent = 254;

struct Key {
  bool isNumber = false;
  double number = 0;
  std::string text;
};

bool isReserved(const std::string& word) {
  static const char* const reserved[] = {"and", "break", "do",  "else", "elseif", "end",    "for",
                                         "function", "if", "local", "nil", "not", "or", "repeat",
                                         "return", "then", "until", "while"};
  for (const char* r : reserved)
    if (word == r) return true;
  return false;
}

bool isIdentifier(const std::string& text) {
  if (text.empty()) return false;
  auto alpha = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  if (!alpha(static_cast<unsigned char>(text[0]))) return false;
  for (unsigned char c : text)
    if (!alpha(c) && !digit(c)) return false;
  return !isReserved(text);
}

bool readsBack(const char* text, double value) {
  const char* end = nullptr;
  double read = ascii_strtod(text, &end);
  return *end == '\0' && read == value;
}

std::string formatNumber(double value) {
  if (std::isnan(value)) return "0/0";
  if (std::isinf(value)) return value > 0 ? "1/0" : "-1/0";
  char text[400];
  if (value == std::floor(value)) {
    std::snprintf(text, sizeof(text), "%0.0f", value);
    return text;
  }
  std::snprintf(text, sizeof(text), "%0.5f", value);
  if (readsBack(text, value)) return text;
  // Five decimals would change the value: the shortest text that reads back equal.
  auto result = std::to_chars(text, text + sizeof(text) - 1, value);
  *result.ptr = '\0';
  if (result.ec == std::errc() && readsBack(text, value)) return text;
  std::snprintf(text, sizeof(text), "%.17g", value);
  return text;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string escaped(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (isControl(c)) {
          char code[8];
          std::snprintf(code, sizeof(code), "\\%03u", static_cast<unsigned>(c));
          out += code;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string formatString(const std::string& text) {
  bool special = text.find_first_of("\\\n\"") != std::string::npos;
  bool control = std::any_of(text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
  if (!special && !control) return "\"" + text + "\"";
  // Brackets keep the text as it is only when nothing in it can end, nest or change the
  // long string: no line ends or other control bytes, no "[[" or "]]", no final "]".
  bool longForm = special && !control && text.find("[[") == std::string::npos &&
                  text.find("]]") == std::string::npos && text.back() != ']';
  return longForm ? "[[" + text + "]]" : escaped(text);
}

std::string formatKey(const Key& key) {
  if (key.isNumber) return "[" + formatNumber(key.number) + "] = ";
  if (isIdentifier(key.text)) return key.text + " = ";
  return "[" + escaped(key.text) + "] = ";
}

std::string keyName(const Key& key) { return key.isNumber ? formatNumber(key.number) : key.text; }

// Registers the loading code needs at once to compute a number written as text: two for a
// quotient (1/0, 0/0), else one.
int numberRegisters(double value) { return formatNumber(value).find('/') != std::string::npos ? 2 : 1; }

bool isSkipped(const Key& key, int valueType) {
  if (key.isNumber) return false;
  static const struct {
    const char* name;
    int type;
  } skip[] = {{"_LuaConfig", LUA_TSTRING}, {"_LuaConfigName", LUA_TSTRING}, {"_tagTable", LUA_TTABLE},
              {"_VERSION", LUA_TSTRING},   {"PI", LUA_TNUMBER}};
  for (const auto& s : skip)
    if (key.text == s.name) return valueType == s.type;
  return valueType == LUA_TNUMBER && key.text.compare(0, 8, "_LIBReg_") == 0;
}

bool isWritable(int type) { return type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TTABLE; }

// Reads the key on top of the stack without converting it in place.
bool readKey(lua_State* L, int index, Key& key) {
  int type = lua_type(L, index);
  if (type == LUA_TNUMBER) {
    key.isNumber = true;
    key.number = lua_tonumber(L, index);
    return true;
  }
  if (type == LUA_TSTRING) {
    key.isNumber = false;
    key.text.assign(lua_tostring(L, index), lua_strlen(L, index));
    return true;
  }
  return false;
}

void pushKey(lua_State* L, const Key& key) {
  if (key.isNumber)
    lua_pushnumber(L, key.number);
  else
    lua_pushlstring(L, key.text.data(), key.text.size());
}

class Writer {
 public:
  Writer(lua_State* L, ByteStream& stream, bool indent, bool sorted)
      : m_L(L), m_stream(stream), m_indent(indent), m_sorted(sorted) {}

  // How an entry's key is written.
  enum class Form { Statement, Positional, Keyed };

  // Where the loading code evaluates an entry: base is the number of registers in use below
  // the entry's constructor fields (the tables around it), field the number of fields written
  // before it in its constructor.
  struct Place {
    int base = 0;
    size_t field = 0;
  };

  // The value on top of the stack under key at level. False when it is left out.
  bool Entry(const Key& key, unsigned long level, Form form, Place place) {
    int type = lua_type(m_L, -1);
    if (!isWritable(type) || isSkipped(key, type)) return false;
    if (form == Form::Statement && (key.isNumber || !isIdentifier(key.text))) {
      dbTracef("LUA -- save leaves out the global '%s': its name is no identifier", keyName(key).c_str());
      return false;
    }
    const int slot = ValueSlot(key, form, place);
    if (slot < 0 || slot + ValueRegisters(type) > kMaxRegisters) {
      TraceTooDeep(keyName(key));
      return false;
    }
    if (type == LUA_TTABLE && !CanDescend(keyName(key))) return false;

    std::string indentation = Indentation(level);
    Put(indentation);
    if (form != Form::Positional) Put(form == Form::Statement ? key.text + " = " : formatKey(key));
    if (type == LUA_TNUMBER) {
      Put(formatNumber(lua_tonumber(m_L, -1)));
    } else if (type == LUA_TSTRING) {
      Put(formatString(std::string(lua_tostring(m_L, -1), lua_strlen(m_L, -1))));
    } else {
      Put("{\n");
      Entries(lua_gettop(m_L), level + 1, false, slot + 1);
      Put(indentation + "}");
    }
    Put(level == 0 ? "\n" : ",\n");
    return true;
  }

  // The entries of the table at index, at level, as fields of a constructor above base
  // registers; as statements for the global table's variables at level 0.
  void Entries(int index, unsigned long level, bool statements, int base) {
    m_path.push_back(lua_topointer(m_L, index));
    std::vector<Key> numbers;
    std::vector<Key> names;
    lua_pushnil(m_L);
    while (lua_next(m_L, index) != 0) {
      Key key;
      int type = lua_type(m_L, -1);
      if (readKey(m_L, -2, key) && isWritable(type) && !isSkipped(key, type))
        (key.isNumber ? numbers : names).push_back(std::move(key));
      lua_pop(m_L, 1);
    }
    std::sort(numbers.begin(), numbers.end(), [](const Key& a, const Key& b) { return a.number < b.number; });
    if (m_sorted) std::sort(names.begin(), names.end(), [](const Key& a, const Key& b) { return a.text < b.text; });

    // By position only when every key is one of 1 to n: a constructor cannot mix positions
    // with keyed fields, and a gap would move the later elements.
    bool positional = names.empty() && !numbers.empty();
    for (size_t i = 0; positional && i < numbers.size(); ++i)
      positional = numbers[i].number == static_cast<double>(i + 1);
    // Elements left out would move the ones after them; only a tail may go.
    bool tailLeftOut = false;
    for (size_t i = 0; positional && i < numbers.size(); ++i) {
      const bool leftOut = LeftOutByPosition(index, numbers[i], Place{base, i});
      positional = !tailLeftOut || leftOut;
      tailLeftOut = tailLeftOut || leftOut;
    }

    Form form = statements ? Form::Statement : positional ? Form::Positional : Form::Keyed;
    size_t written = 0;
    for (const std::vector<Key>* keys : {&numbers, &names}) {
      for (const Key& key : *keys) {
        if (!m_ok) break;
        pushKey(m_L, key);
        lua_rawget(m_L, index);
        if (Entry(key, level, form, Place{base, written})) ++written;
        lua_pop(m_L, 1);
      }
    }
    m_path.pop_back();
  }

  // Whether an entry was left out because the loading code could not hold it.
  bool Cut() const { return m_cut; }

  void Put(const std::string& text) {
    m_pending += text;
    if (m_pending.size() >= kFlushSize) Flush();
  }

  // Writes what is pending; false when the stream refused a write (then and ever after).
  bool Flush() {
    if (m_ok && !m_pending.empty() && !BSWriteText(m_stream, m_pending.c_str(), false)) {
      m_ok = false;
      dbTracef("LUA -- writing Lua text to '%s' failed", m_stream.GetStreamName());
    }
    m_pending.clear();
    return m_ok;
  }

 private:
  std::string Indentation(unsigned long level) const {
    return m_indent ? std::string(std::min(2 * level, kMaxIndent), ' ') : std::string();
  }

  // The register the loading code puts an entry's value in, after the fields pending in its
  // constructor and its key; -1 when the key itself does not fit.
  int ValueSlot(const Key& key, Form form, Place place) const {
    if (form == Form::Statement) return place.base;
    if (form == Form::Positional) return place.base + static_cast<int>(place.field % kListFlush);
    const int keySlot = place.base + 2 * static_cast<int>(place.field % kRecordFlush);
    const int keyRegisters = key.isNumber ? numberRegisters(key.number) : 1;
    return keySlot + keyRegisters > kMaxRegisters ? -1 : keySlot + 1;
  }

  // Registers the value on top of the stack needs at once (a table: its own, before its fields).
  int ValueRegisters(int type) const { return type == LUA_TNUMBER ? numberRegisters(lua_tonumber(m_L, -1)) : 1; }

  void TraceTooDeep(const std::string& name) {
    dbTracef("LUA -- save leaves out '%s': tables nested too deep", name.c_str());
    m_cut = true;
  }

  // True when the table on top may be written: it is not one being written already (which
  // would never end) and the stack has room for one more level.
  bool CanDescend(const std::string& name) {
    const void* table = lua_topointer(m_L, -1);
    if (std::find(m_path.begin(), m_path.end(), table) != m_path.end()) {
      dbTracef("LUA -- save leaves out '%s': the table holds itself", name.c_str());
      return false;
    }
    if (lua_stackspace(m_L) < kSlotsPerLevel) {
      TraceTooDeep(name);
      return false;
    }
    return true;
  }

  // Whether Entry would leave out the element key of the table at index, written by position.
  bool LeftOutByPosition(int index, const Key& key, Place place) {
    pushKey(m_L, key);
    lua_rawget(m_L, index);
    const int type = lua_type(m_L, -1);
    bool leftOut = ValueSlot(key, Form::Positional, place) + ValueRegisters(type) > kMaxRegisters ||
                   (type == LUA_TTABLE && (std::find(m_path.begin(), m_path.end(), lua_topointer(m_L, -1)) != m_path.end() ||
                                           lua_stackspace(m_L) < kSlotsPerLevel));
    lua_pop(m_L, 1);
    return leftOut;
  }

  lua_State* m_L;
  ByteStream& m_stream;
  bool m_indent;
  bool m_sorted;
  bool m_ok = true;
  bool m_cut = false;
  std::vector<const void*> m_path;  // the tables being written, outermost first
  std::string m_pending;
};

void requireTable(lua_State* L) {
  if (lua_type(L, -1) != LUA_TTABLE) dbFatalf("LUA -- luaconfig");
}

// The entries of the table at index as the empty name writes them: the unsorted form as
// statements at level 0, the sorted form at level + 1.
void writeRootEntries(Writer& writer, int index, unsigned long level, bool sorted) {
  if (sorted)
    writer.Entries(index, level + 1, false, static_cast<int>(std::min<unsigned long>(level + 1, kMaxRegisters)));
  else
    writer.Entries(index, 0, true, 0);
}

}  // namespace

bool SaveLuaVar(LuaConfig& config, const char* name, unsigned long level, bool indent, bool sorted, bool index,
                ByteStream& stream) {
  lua_State* L = config.GetState();
  int top = lua_gettop(L);
  bool written;
  if (name == nullptr || name[0] == '\0') {
    lua_getglobals(L);
    Writer writer(L, stream, indent, sorted);
    writeRootEntries(writer, lua_gettop(L), level, sorted);
    writer.Put(level == 0 ? "\n" : ",\n");
    written = writer.Flush() && !writer.Cut();
  } else {
    requireTable(L);
    int table = lua_gettop(L);
    lua_pushvarname(L, name);
    Key key;
    readKey(L, -1, key);
    lua_rawget(L, table);
    Writer writer(L, stream, indent, sorted);
    Writer::Form form = level == 0 ? Writer::Form::Statement
                        : (key.isNumber && !index) ? Writer::Form::Positional
                                                   : Writer::Form::Keyed;
    // Below level 0 the entry sits in constructors written by the caller, one register each.
    written = writer.Entry(key, level, form, Writer::Place{static_cast<int>(std::min<unsigned long>(level, kMaxRegisters)), 0});
    written = writer.Flush() && written && !writer.Cut();
  }
  lua_settop(L, top);
  return written;
}

bool SaveLuaVarTable(ByteStream& stream, const LuaConfig& config, const char* name, unsigned long level, bool indent,
                     bool sorted) {
  lua_State* L = config.GetState();
  int top = lua_gettop(L);
  bool ok;
  if (name == nullptr || name[0] == '\0') {
    requireTable(L);
    Writer writer(L, stream, indent, sorted);
    writeRootEntries(writer, top, level, sorted);
    ok = writer.Flush() && !writer.Cut();
  } else {
    requireTable(L);
    lua_pushvarname(L, name);
    lua_rawget(L, top);
    Writer writer(L, stream, indent, sorted);
    if (lua_type(L, -1) == LUA_TTABLE)
      writer.Entries(lua_gettop(L), level + 1, false, static_cast<int>(std::min<unsigned long>(level + 1, kMaxRegisters)));
    ok = writer.Flush() && !writer.Cut();
  }
  lua_settop(L, top);
  return ok;
}

bool IsSaveSkip(const char* name, LuaConfig& config) {
  if (name == nullptr || name[0] == '\0') return false;
  lua_State* L = config.GetState();
  requireTable(L);
  int top = lua_gettop(L);
  lua_pushvarname(L, name);
  Key key;
  readKey(L, -1, key);
  lua_rawget(L, top);
  bool skipped = isSkipped(key, lua_type(L, -1));
  lua_settop(L, top);
  return skipped;
}

bool LuaConfig::StartSave(const char* path) {
  LuaConfig::Data* data = LuaConfig::FromStateData(GetState());
  if (data == nullptr || data->m_saveStream != nullptr || data->m_ownedStream || path == nullptr) return false;
  // The text goes to a file beside the old one, which EndSave renames over it.
  char real[FILEPATH_SIZE];
  if (std::strlen(path) >= sizeof(real)) return false;
  std::strcpy(real, path);
  if (!FilePath::ConvertFromAlias(real, SM_Write)) return false;
  auto file = std::make_unique<ReplacementFile>(real);
  if (!file->IsOpen()) return false;
  file->SetStreamName(path);
  data->m_ownedStream = std::move(file);
  data->m_saveStream = data->m_ownedStream.get();
  return true;
}

bool LuaConfig::StartSave(ByteStream* stream) {
  LuaConfig::Data* data = LuaConfig::FromStateData(GetState());
  if (data == nullptr || stream == nullptr || data->m_saveStream != nullptr) return false;
  data->m_saveStream = stream;
  return true;
}

bool LuaConfig::EndSave() {
  LuaConfig::Data* data = LuaConfig::FromStateData(GetState());
  if (data == nullptr || data->m_saveStream == nullptr) return false;
  data->m_saveStream = nullptr;
  if (!data->m_ownedStream) return true;
  const bool replaced = data->m_ownedStream->Commit();
  if (!replaced) dbTracef("LUA -- the save to '%s' failed: the old file is kept", data->m_ownedStream->GetStreamName());
  data->m_ownedStream.reset();
  return replaced;
}

bool LuaConfig::SaveAll(bool indent, bool sorted) {
  LuaConfig::Data* data = LuaConfig::FromStateData(GetState());
  if (data == nullptr || data->m_saveStream == nullptr) return false;
  return LuaConfigSave::SaveLua(*this, indent, sorted, *data->m_saveStream);
}

bool LuaConfig::SaveVar(const char* name, unsigned long unused, bool indent, bool sorted) {
  (void)unused;
  LuaConfig::Data* data = LuaConfig::FromStateData(GetState());
  if (name == nullptr || name[0] == '\0' || data == nullptr || data->m_saveStream == nullptr) return false;
  return LuaConfigSave::SaveLuaVar(*this, name, indent, sorted, *data->m_saveStream);
}

bool LuaConfigSave::SaveLua(LuaConfig& config, bool indent, bool sorted, ByteStream& stream) {
  return ::SaveLuaVar(config, "", 0, indent, sorted, false, stream);
}

bool LuaConfigSave::SaveLuaVar(LuaConfig& config, const char* name, bool indent, bool sorted, ByteStream& stream) {
  return ::SaveLuaVar(config, name, 0, indent, sorted, false, stream);
}

