#pragma once
// The two kinds of dictionary the localised-text registry loads: LocalizerResourceTxt from an
// 8-bit ".dat" text file that declares its id ranges and may carry comments, and
// LocalizerResourceUCS from a UTF-16 ".ucs" file of numbered lines. Their texts live in the
// "Localizer" memory pool; a loaded dictionary never changes.
//
// Failures: a ".dat" file reports each problem as a trace naming the line and the file and
// (apart from duplicate and out-of-range texts, which are skipped) refuses the whole file. A
// ".ucs" file is refused silently. Ids outside the signed 32-bit range are never accepted.

#include <memory>

#include "core/localizer.h"

class ByteStream;

class LocalizerResourceTxt : public LocalizerImp::Resource {
 public:
  ~LocalizerResourceTxt() override;

  /// Opens the aliased path for reading and parses it; null (no message) when it does not open,
  /// null with a trace when it is malformed.
  static std::unique_ptr<LocalizerResourceTxt> Load(const char* fileName);
  /// Parses stream from its position to its end; the dictionary is named fileName.
  static std::unique_ptr<LocalizerResourceTxt> Load(const char* fileName, ByteStream& stream);

  const char* GetName() const override;
  /// The file range.
  int RangeMin() const override;
  int RangeMax() const override;
  bool GetString(wchar_t* out, unsigned long size, int id) const override;

  /// Comment lines (each with its line feed) gathered before the file range.
  const char* FileRangeComment() const;
  /// The 8-bit text of id as read, or null.
  const char* GetText(int id) const;
  /// The comment gathered before the text of id, or null when id has no text.
  const char* GetComment(int id) const;
  /// Number of texts.
  unsigned long Count() const;

  struct Data;

 private:
  LocalizerResourceTxt();
  std::unique_ptr<Data> m_data;
};

class LocalizerResourceUCS : public LocalizerImp::Resource {
 public:
  ~LocalizerResourceUCS() override;

  /// Opens the aliased path for reading and parses it; null when it cannot be loaded.
  static std::unique_ptr<LocalizerResourceUCS> Load(const char* fileName);
  /// Parses stream from its position to its end; the dictionary is named fileName.
  static std::unique_ptr<LocalizerResourceUCS> Load(const char* fileName, ByteStream& stream);

  const char* GetName() const override;
  /// Smallest and largest id; both 0 without texts.
  int RangeMin() const override;
  int RangeMax() const override;
  bool GetString(wchar_t* out, unsigned long size, int id) const override;
  /// Number of texts.
  unsigned long Count() const;

  struct Data;

 private:
  LocalizerResourceUCS();
  std::unique_ptr<Data> m_data;
};
