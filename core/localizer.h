#pragma once
// Localised text: every text the player reads is looked up by a numeric string id in the
// dictionaries of the current locale. LocalizerImp is the one registry of loaded dictionaries;
// Localizer is the static facade the rest of the program calls.
//
// A missing text shows as "$" followed by its id. Texts are filled with arguments only by the
// program's own placeholder syntax (%1% ... %9%, %% for a percent sign); a text from a
// dictionary is never handed to a printf-style formatter.
//
// Failures: load failures, name collisions and range overlaps are traces and a false result;
// the registry is unchanged. Lookups while the registry is down give the "$" marker. Main
// thread only.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class ByteStream;
class MemoryPoolObj;

/// Size, in characters, of the buffers of the string-returning forms.
inline constexpr unsigned long LOCALIZER_BUFFER_SIZE = 4096;

/// Most placeholders one text may hold.
inline constexpr int LOCALIZER_MAX_PLACEHOLDERS = 32;

class LocalizerImp {
 public:
  /// One loaded dictionary.
  class Resource {
   public:
    virtual ~Resource() = default;
    /// The file name the dictionary was loaded from, as given.
    virtual const char* GetName() const = 0;
    /// Inclusive range of ids the dictionary claims.
    virtual int RangeMin() const = 0;
    virtual int RangeMax() const = 0;
    /// Copies the text of id into out (at most size - 1 characters, terminated); false when
    /// the dictionary has no text for id.
    virtual bool GetString(wchar_t* out, unsigned long size, int id) const = 0;
  };
  using ResEntry = std::shared_ptr<Resource>;
  /// Reads a dictionary file; null when it cannot be loaded (the loader reports why).
  using Loader = std::unique_ptr<Resource> (*)(const char* fileName);

  /// Creates the registry when there is none and counts the call.
  static void Initialize();
  /// Uncounts one Initialize; the last one releases every dictionary and the registry.
  static void Shutdown();
  /// The registry, or null while it is down.
  static LocalizerImp* Instance();
  /// The "Localizer" memory pool, from which dictionaries take their texts; lives until exit.
  static MemoryPoolObj& Allocator();

  /// Loads a ".dat" dictionary and registers it.
  bool TxtLoad(const char* fileName);
  /// Loads a ".ucs" dictionary and registers it.
  bool UCSLoad(const char* fileName);
  /// Reads a ".dat" dictionary from stream's position to its end without registering it; null
  /// with a trace when it is malformed. The dictionary is named fileName.
  static std::unique_ptr<Resource> ReadTxt(const char* fileName, ByteStream& stream);
  /// As ReadTxt, for a ".ucs" dictionary.
  static std::unique_ptr<Resource> ReadUCS(const char* fileName, ByteStream& stream);
  /// Loads with loader and registers the result unless its name (ignoring case) or its range
  /// collides with a registered dictionary; false with a trace otherwise.
  bool InternalResLoad(const char* fileName, Loader loader);
  /// Removes the first dictionary named fileName (ignoring case); false when there is none.
  bool ResUnload(const char* fileName);
  /// ResUnload of each name in turn.
  void ResUnload(const std::vector<std::string>& names);
  /// The text of id from the first dictionary whose range holds id; false when none has it
  /// (with a trace when no range holds id).
  bool GetString(wchar_t* out, unsigned long size, int id) const;
  /// Registered dictionaries in load order.
  const std::vector<ResEntry>& Resources() const { return m_resources; }

 private:
  std::vector<ResEntry> m_resources;
};

class Localizer {
 public:
  /// Brings the registry up (counted); always true.
  static bool Initialize();
  /// Takes the registry down (counted); always true.
  static bool Shutdown();

  static bool TxtLoad(const char* fileName);
  static bool UCSLoad(const char* fileName);
  static bool ResUnload(const char* fileName);
  static void ResUnload(const std::vector<std::string>& names);

  /// Id 0: the empty text and true. Else the text and true, or "$<id>" and false.
  static bool GetString(wchar_t* out, unsigned long size, int id);
  /// GetString through a buffer of LOCALIZER_BUFFER_SIZE characters.
  static std::wstring GetString(int id);

  /// Resolves "$<id>" to its text: false with out empty for text that is empty or not a whole
  /// number after "$"; true with out empty for id 0; the text and true when it exists, else the
  /// given text and false. Text without a leading "$" is copied and true.
  static bool ConvertLocIDToLocalized(const wchar_t* text, wchar_t* out, unsigned long size);
  /// The narrow form: text is widened (at most LOCALIZER_BUFFER_SIZE - 1 characters) first.
  static bool ConvertLocIDToLocalized(const char* text, wchar_t* out, unsigned long size);
  /// Does nothing; false.
  static bool ConvertLocIDToLocalized(int id, wchar_t* out, unsigned long size);

  /// The text of id with %n% placeholders replaced by args[n - 1] and %% by "%", cut to size - 1
  /// characters. False with "$<id>" in out when the text is missing or malformed, or when a
  /// placeholder names an argument that args lacks (or that is null).
  static bool FormatText(wchar_t* out, unsigned long size, int id, const wchar_t* const* args, unsigned argCount);
  static bool FormatText(wchar_t* out, unsigned long size, int id, std::initializer_list<const wchar_t*> args) {
    return FormatText(out, size, id, args.begin(), static_cast<unsigned>(args.size()));
  }
  /// As FormatText over text itself (a text already looked up): false with out empty when text
  /// is null or malformed or names an argument that args lacks.
  static bool FormatString(wchar_t* out, unsigned long size, const wchar_t* text, const wchar_t* const* args,
                           unsigned argCount);

  /// Narrow conversions of the default locale: one byte per character; characters above 0xFF
  /// become "?". The string forms go through buffers of LOCALIZER_BUFFER_SIZE characters.
  static std::string LocString2String(const wchar_t* text);
  /// Writes at most size - 1 characters and a terminator; returns the count written.
  static unsigned long LocString2String(char* out, unsigned long size, const wchar_t* text);
  static std::wstring String2LocString(const char* text);
  static std::wstring String2LocString(const std::string& text);
  /// Writes at most size - 1 characters and a terminator; returns the count written.
  static unsigned long String2LocString(wchar_t* out, unsigned long size, const char* text);
};
