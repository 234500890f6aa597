/*
 * Turns numeric string ids into wide text and fills placeholders in it. The static facade forwards
 * to one counted registry, which is null before the first Initialize and after the last matching
 * Shutdown. Loading admits a dictionary only when its name and id range are clear of those
 * registered, so an id lies in at most one range and a lookup can stop at the first hit.
 * Formatting takes two passes: the text and its arguments are checked in full, then substitution
 * runs without checks of its own.
 */
#include "core/localizer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

#include "core/debug.h"
#include "core/localizer_res.h"
#include "core/mempool.h"
#include "base/tkstring.h"

namespace {

std::unique_ptr<LocalizerImp> s_localizer;
// Initialize calls not yet matched by a Shutdown; s_localizer is set exactly while this is above
// zero.
int s_instanceCount = 0;

// Copies at most size - 1 characters of text and terminates out.
void copyWide(wchar_t* out, unsigned long size, const wchar_t* text) {
  if (!out || size == 0) return;
  unsigned long i = 0;
  // A null text counts as empty. One place is kept for the terminator: size 4 cuts "abcdef" to
  // "abc".
  for (; text && text[i] != L'\0' && i + 1 < size; ++i) out[i] = text[i];
  out[i] = L'\0';
}

void writeMarker(wchar_t* out, unsigned long size, int id) {
  if (!out || size == 0) return;
  tkswprintf(out, size, L"$%d", id);
}

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r'; }

// Walks the percent pairs of text, recording the argument index of each placeholder.
// Empty pairs stand for one percent sign and are not recorded.
bool FormatArgsUsed(int* indices, int& count, const wchar_t* text) {
  // Pairing goes left to right: a percent sign opens a pair and the next one closes it, so "50%
  // off" fails for want of a closing sign. A repeated placeholder is recorded each time and counts
  // towards the limit.
  count = 0;
  for (const wchar_t* p = text; *p != L'\0'; ++p) {
    if (*p != L'%') continue;
    const wchar_t* close = std::wcschr(p + 1, L'%');
    if (!close) return false;
    if (close != p + 1) {
      if (count == LOCALIZER_MAX_PLACEHOLDERS) return false;
      if (p[1] < L'1' || p[1] > L'9') return false;
      indices[count++] = static_cast<int>(p[1] - L'1');
    }
    // The loop's own step then passes the closing sign, which therefore cannot open a pair:
    // "%1%%2%" is two placeholders.
    p = close;
  }
  return true;
}

// Copies text into out with each placeholder replaced, cutting at size - 1 characters.
void FormatInternal(wchar_t* out, unsigned long size, const wchar_t* text, const wchar_t* const* args) {
  // Needs size above zero, a text that FormatArgsUsed accepted and a non-null argument for each
  // placeholder; none of this is tested here.
  unsigned long used = 0;
  // Drops what does not fit instead of failing: with size 6, "Hi %1%" and "Bob" give "Hi Bo".
  auto put = [&](wchar_t c) {
    if (used + 1 < size) out[used++] = c;
  };
  for (const wchar_t* p = text; *p != L'\0'; ++p) {
    if (*p != L'%') {
      put(*p);
      continue;
    }
    const wchar_t* close = std::wcschr(p + 1, L'%');  // always found: the text was checked
    if (close == p + 1) {
      put(L'%');
    } else {
      for (const wchar_t* a = args[p[1] - L'1']; *a != L'\0'; ++a) put(*a);
    }
    p = close;
  }
  out[used] = L'\0';
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LocalizerImp

void LocalizerImp::Initialize() {
  if (!s_localizer) s_localizer = std::make_unique<LocalizerImp>();
  ++s_instanceCount;
}

void LocalizerImp::Shutdown() {
  // A Shutdown without an Initialize is ignored, which keeps the count from going negative.
  if (s_instanceCount == 0) return;
  if (--s_instanceCount == 0) s_localizer.reset();
}

LocalizerImp* LocalizerImp::Instance() { return s_localizer.get(); }

MemoryPoolObj& LocalizerImp::Allocator() {
  // Never destroyed: dictionaries held elsewhere may outlive the registry.
  static MemoryPoolObj* pool = new MemoryPoolObj("Localizer", 0);
  return *pool;
}

bool LocalizerImp::TxtLoad(const char* fileName) {
  // Without captures the lambda converts to the plain function pointer Loader; it also picks the
  // overload of Load that opens the file and turns its result into a Resource pointer.
  return InternalResLoad(fileName, [](const char* name) -> std::unique_ptr<Resource> { return LocalizerResourceTxt::Load(name); });
}

bool LocalizerImp::UCSLoad(const char* fileName) {
  return InternalResLoad(fileName, [](const char* name) -> std::unique_ptr<Resource> { return LocalizerResourceUCS::Load(name); });
}

std::unique_ptr<LocalizerImp::Resource> LocalizerImp::ReadTxt(const char* fileName, ByteStream& stream) {
  return LocalizerResourceTxt::Load(fileName, stream);
}

std::unique_ptr<LocalizerImp::Resource> LocalizerImp::ReadUCS(const char* fileName, ByteStream& stream) {
  return LocalizerResourceUCS::Load(fileName, stream);
}

bool LocalizerImp::InternalResLoad(const char* fileName, Loader loader) {
  if (!fileName || fileName[0] == '\0' || !loader) return false;
  // The range is known only once the file is parsed, so the checks follow the load; a refused
  // dictionary is freed on return.
  std::unique_ptr<Resource> loaded = loader(fileName);
  if (!loaded) return false;
  const int newMin = loaded->RangeMin();
  const int newMax = loaded->RangeMax();
  auto within = [](int value, int low, int high) { return value >= low && value <= high; };
  for (const ResEntry& entry : m_resources) {
    if (lstrcmpi(entry->GetName(), loaded->GetName()) == 0) {
      dbTracef("LOCALIZER -- Failed to load file %s due to colliding name", loaded->GetName());
      return false;
    }
    const int oldMin = entry->RangeMin();
    const int oldMax = entry->RangeMax();
    // The first two tests catch a new bound inside an old range, the last two an old range
    // enclosed by the new: 5 to 30 against a registered 10 to 20 meets only those. Bounds are
    // inclusive, so 1 to 10 and 10 to 20 collide.
    if (within(newMin, oldMin, oldMax) || within(newMax, oldMin, oldMax) || within(oldMin, newMin, newMax) ||
        within(oldMax, newMin, newMax)) {
      dbTracef("LOCALIZER -- Failed to load file %s due to overlapping range with %s", loaded->GetName(), entry->GetName());
      return false;
    }
  }
  m_resources.push_back(ResEntry(std::move(loaded)));
  return true;
}

bool LocalizerImp::ResUnload(const char* fileName) {
  if (!fileName) return false;
  for (auto it = m_resources.begin(); it != m_resources.end(); ++it) {
    if (lstrcmpi((*it)->GetName(), fileName) != 0) continue;
    Resource* resource = it->get();
    // Only the two file formats can be unloaded by name; a dictionary of another class, registered
    // through InternalResLoad, stays.
    if (!dynamic_cast<LocalizerResourceTxt*>(resource) && !dynamic_cast<LocalizerResourceUCS*>(resource)) return false;
    m_resources.erase(it);
    return true;
  }
  return false;
}

void LocalizerImp::ResUnload(const std::vector<std::string>& names) {
  for (const std::string& name : names) ResUnload(name.c_str());
}

bool LocalizerImp::GetString(wchar_t* out, unsigned long size, int id) const {
  for (const ResEntry& entry : m_resources) {
    // This dictionary's answer is final even when it has no text for id, since no other range can
    // hold it.
    if (id >= entry->RangeMin() && id <= entry->RangeMax()) return entry->GetString(out, size, id);
  }
  dbTracef("LOCALIZER -- Requested string range doesn't exists '%d'", id);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Localizer

bool Localizer::Initialize() {
  LocalizerImp::Initialize();
  return true;
}

bool Localizer::Shutdown() {
  LocalizerImp::Shutdown();
  return true;
}

bool Localizer::TxtLoad(const char* fileName) {
  LocalizerImp* imp = LocalizerImp::Instance();
  return imp && imp->TxtLoad(fileName);
}

bool Localizer::UCSLoad(const char* fileName) {
  LocalizerImp* imp = LocalizerImp::Instance();
  return imp && imp->UCSLoad(fileName);
}

bool Localizer::ResUnload(const char* fileName) {
  LocalizerImp* imp = LocalizerImp::Instance();
  return imp && imp->ResUnload(fileName);
}

void Localizer::ResUnload(const std::vector<std::string>& names) {
  if (LocalizerImp* imp = LocalizerImp::Instance()) imp->ResUnload(names);
}

bool Localizer::GetString(wchar_t* out, unsigned long size, int id) {
  if (!out || size == 0) return false;
  if (id == 0) {
    out[0] = L'\0';
    return true;
  }
  const LocalizerImp* imp = LocalizerImp::Instance();
  if (imp && imp->GetString(out, size, id)) return true;
  writeMarker(out, size, id);
  return false;
}

std::wstring Localizer::GetString(int id) {
  std::wstring text(LOCALIZER_BUFFER_SIZE, L'\0');
  // The result can be ignored: the buffer then holds the text, the empty text or the marker,
  // terminated in each case.
  GetString(text.data(), LOCALIZER_BUFFER_SIZE, id);
  text.resize(std::wcslen(text.c_str()));
  return text;
}

bool Localizer::ConvertLocIDToLocalized(const wchar_t* text, wchar_t* out, unsigned long size) {
  if (!out || size == 0) return false;
  // Emptied before text is read, so out and text must not share a buffer.
  out[0] = L'\0';
  if (!text || text[0] == L'\0') return false;
  if (text[0] != L'$') {
    copyWide(out, size, text);
    return true;
  }
  // A decimal number after "$" as the C library reads it: leading blanks and a sign allowed;
  // without digits the number is 0 and nothing is read.
  const wchar_t* p = text + 1;
  while (isBlank(*p)) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  const wchar_t* digits = p;
  long long value = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    // Stops growing once above INT_MAX, so a long run of digits cannot overflow: "$99999999999"
    // stays at 9999999999 and fails the range test below. 2147483648 is still reached, which a
    // minus sign turns into INT_MIN.
    if (value <= INT_MAX) value = value * 10 + (*p - L'0');
  }
  // Without digits the scan counts as having stopped right after "$": a lone "$" is then id 0,
  // while "$abc" or "$-" has characters left over and is refused.
  const wchar_t* end = p == digits ? text + 1 : p;
  if (*end != L'\0') return false;
  if (negative) value = -value;
  if (value == 0) return true;
  if (value >= INT_MIN && value <= INT_MAX) {
    const LocalizerImp* imp = LocalizerImp::Instance();
    if (imp && imp->GetString(out, size, static_cast<int>(value))) return true;
  }
  copyWide(out, size, text);
  return false;
}

bool Localizer::ConvertLocIDToLocalized(const char* text, wchar_t* out, unsigned long size) {
  std::wstring wide = String2LocString(text);
  return ConvertLocIDToLocalized(wide.c_str(), out, size);
}

bool Localizer::ConvertLocIDToLocalized(int, wchar_t*, unsigned long) { return false; }

bool Localizer::FormatText(wchar_t* out, unsigned long size, int id, const wchar_t* const* args, unsigned argCount) {
  if (!out || size == 0) return false;
  // Set first, so that the early return below leaves the marker; FormatString empties out when it
  // fails, hence the second write at the end.
  writeMarker(out, size, id);
  std::wstring text(LOCALIZER_BUFFER_SIZE, L'\0');
  const LocalizerImp* imp = LocalizerImp::Instance();
  if (id == 0) {
    text[0] = L'\0';
  } else if (!imp || !imp->GetString(text.data(), LOCALIZER_BUFFER_SIZE, id)) {
    return false;
  }
  if (FormatString(out, size, text.c_str(), args, argCount)) return true;
  writeMarker(out, size, id);
  return false;
}

bool Localizer::FormatString(wchar_t* out, unsigned long size, const wchar_t* text, const wchar_t* const* args,
                             unsigned argCount) {
  if (!out || size == 0) return false;
  out[0] = L'\0';
  if (!text) return false;
  int indices[LOCALIZER_MAX_PLACEHOLDERS];
  int count = 0;
  if (!FormatArgsUsed(indices, count, text)) return false;
  if (count == 0) {
    copyWide(out, size, text);
    return true;
  }
  // Every argument a placeholder names must be there: the count comes from the text.
  for (int i = 0; i < count; ++i) {
    // Runs before any text is written, so out stays empty on failure. "%3%" has index 2 and needs
    // an argCount of at least 3.
    if (static_cast<unsigned>(indices[i]) >= argCount || !args || !args[indices[i]]) return false;
  }
  FormatInternal(out, size, text, args);
  return true;
}

std::string Localizer::LocString2String(const wchar_t* text) {
  std::string narrow(LOCALIZER_BUFFER_SIZE, '\0');
  narrow.resize(LocString2String(narrow.data(), LOCALIZER_BUFFER_SIZE, text));
  return narrow;
}

unsigned long Localizer::LocString2String(char* out, unsigned long size, const wchar_t* text) {
  if (!out || size == 0) return 0;
  unsigned long i = 0;
  for (; text && text[i] != L'\0' && i + 1 < size; ++i) {
    wchar_t c = text[i];
    // wchar_t may be signed, hence the lower bound. 0xE9 stays one byte, 0x20AC becomes "?".
    out[i] = (c >= 0 && c <= 0xFF) ? static_cast<char>(static_cast<unsigned char>(c)) : '?';
  }
  out[i] = '\0';
  return i;
}

std::wstring Localizer::String2LocString(const char* text) {
  std::wstring wide(LOCALIZER_BUFFER_SIZE, L'\0');
  wide.resize(String2LocString(wide.data(), LOCALIZER_BUFFER_SIZE, text));
  return wide;
}

std::wstring Localizer::String2LocString(const std::string& text) { return String2LocString(text.c_str()); }

unsigned long Localizer::String2LocString(wchar_t* out, unsigned long size, const char* text) {
  if (!out || size == 0) return 0;
  unsigned long i = 0;
  // The step through unsigned char prevents sign extension where char is signed: byte 0xE9 becomes
  // character 0xE9, not a negative value, and LocString2String turns it back into the same byte.
  for (; text && text[i] != '\0' && i + 1 < size; ++i) out[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  out[i] = L'\0';
  return i;
}
