#pragma once
// LocalizerDirectory: the current language's side of the data tree. An archive may hold one
// table of contents per language under the alias "Locale"; only the current language's table
// is mapped, so "locale:" serves that language's files. The dictionaries the locale script
// "DATA:Locale\LocaleDat.lua" lists are loaded into the Localizer and remembered, so that they
// can be unloaded again.
//
// The current language is the one the data-tree set-up chose (SetLanguage); before that, the
// command-line option "locale", or "English" without it. Table
// names and the language compare ignoring ASCII case, by containment ("English (UK)" is an
// English table).
//
// Failures: a missing or failing locale script makes Restart return false with no dictionary
// loaded. The script is outside input: entries of the wrong type are skipped, and dictionary
// names reach only files below "LOCALE:" (the file paths refuse ".." and absolute names). A
// dictionary that loads neither as ".dat" nor as ".ucs" is skipped without a message. Main
// thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/archive/archive.h"

class LocalizerDirectory {
 public:
  /// Unloads what the last Restart loaded, then loads the dictionaries the locale script lists
  /// for the current language; false when the script cannot be read or run (the list is then empty).
  static bool Restart();
  /// Unloads every dictionary this service loaded and drops the list; always true.
  static bool Shutdown();
  /// The "LOCALE:" names of the dictionaries loaded, in load order; null before the first
  /// Restart and after Shutdown.
  static const std::vector<std::string>* Instance();

  /// Loads one more text dictionary and records its name; first and last are not used. False,
  /// nothing recorded, when it does not load or before Restart (nothing could unload it).
  static bool Append(const char* name, int first, int last);
  /// Unloads the dictionary loaded from name; the name stays in the list.
  static void UnloadLocale(const char* name);

  /// The current language's "Locale" table of archive: the first whose name contains the
  /// language, else the last whose name contains "English", else archive.TOC_end().
  static Archive::TOCIterator FindLocaleTOC(const Archive& archive);
  /// Maps every table of the loaded archive archiveId at priority except the "Locale" tables of
  /// other languages (all of them when none is the current language's); true when the current
  /// language's table was mapped. False, nothing mapped, for an id that names no loaded archive.
  static bool MapArchiveWithLocale(uint32_t archiveId, int32_t priority);
  /// Maps only the current language's table of the loaded archive archiveId; true when it was
  /// mapped, false (nothing mapped) when the archive has none or the id names no loaded archive.
  static bool MapArchiveOnlyLocale(uint32_t archiveId, int32_t priority);

  /// Makes language (at most 1,023 characters; null or longer: none) the current language.
  static void SetLanguage(const char* language);

  /// The first position in text where pattern occurs ignoring ASCII case; null when text is
  /// empty or holds no such place (an empty pattern matches at the start of a non-empty text).
  static const char* _stristr(const char* text, const char* pattern);
};
