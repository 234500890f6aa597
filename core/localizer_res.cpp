/*
 * Parses the two dictionary formats into tables sorted by id, which lookups then search by
 * halving. The Load that takes a name opens the file and passes it to the Load that takes a
 * stream; that one fills a private Data and returns null on failure, so callers do not see a
 * half-read dictionary. The text format is read line by line through LineReader and classify, with
 * declared ranges checked as they come. The wide format is read whole, walked once to measure and
 * once to fill, and its range follows from its ids. Texts are stored in the localizer's pool.
 */
#include "core/localizer_res.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/debug.h"
#include "core/filepath_stream.h"
#include "core/mempool.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Pool storage

struct PoolFree {
  // Returns the block to the pool that poolArray takes it from and runs no destructors, so T must
  // be a type that needs none.
  void operator()(void* block) const { MemPoolFree(LocalizerImp::Allocator().m_pool, block); }
};
template <class T>
using PoolArray = std::unique_ptr<T[], PoolFree>;
template <class T>
using PoolVector = std::vector<T, mempool_alloc<T>>;

// A zero-filled pool array of count elements, or empty when the pool gives none.
template <class T>
PoolArray<T> poolArray(size_t count) {
  // The second test keeps count * sizeof(T) from wrapping to a small size that the caller would
  // then write past.
  if (count == 0 || count > ULONG_MAX / sizeof(T)) return PoolArray<T>();
  return PoolArray<T>(static_cast<T*>(MemPoolAlloc(LocalizerImp::Allocator().m_pool, static_cast<unsigned long>(count * sizeof(T)))));
}

// The terminator is the last element, left at zero by poolArray. An empty text still takes one
// element, so a null result means that the pool gave nothing, not that the text was empty.
PoolArray<char> poolText(const char* text, size_t length) {
  PoolArray<char> copy = poolArray<char>(length + 1);
  if (copy && length) std::memcpy(copy.get(), text, length);
  return copy;
}

// Unlike copyWide, needs a non-null text; both Load functions refuse a dictionary whose text
// storage could not be had.
void resCopyWide(wchar_t* out, unsigned long size, const wchar_t* text) {
  if (!out || size == 0) return;
  unsigned long i = 0;
  for (; text[i] != L'\0' && i + 1 < size; ++i) out[i] = text[i];
  out[i] = L'\0';
}

// ---------------------------------------------------------------------------------------------
// Text lines of a ".dat" file

constexpr unsigned long LINE_SIZE = 4096;

// Reads lines as FileStream::ReadLine does (CR LF, LF or a lone CR end a line; a longer line
// is split every LINE_SIZE - 1 characters), buffered for speed.
class LineReader {
 public:
  explicit LineReader(ByteStream& stream) : m_stream(stream) {}

  // False at the end of the stream; otherwise line holds the next line.
  bool next(std::string& line) {
    line.clear();
    // Tells the end of the stream from an empty line: "a\n" gives one line, with no empty one
    // after it.
    if (!fill()) return false;
    // The rest of a longer line comes back from the next call as a line of its own, and is
    // classified as such.
    while (line.size() < LINE_SIZE - 1) {
      if (!fill()) break;
      char byte = static_cast<char>(m_buffer[m_next++]);
      if (byte == '\n') break;
      if (byte == '\r') {
        // The LF of a CR LF pair may be the first byte of the next block, so fill must run before
        // the peek.
        if (fill() && m_buffer[m_next] == '\n') ++m_next;
        break;
      }
      line.push_back(byte);
    }
    return true;
  }

 private:
  // True when a byte waits at m_next. Reads a new block only when the old one is used up, and no
  // more after a read that gave nothing.
  bool fill() {
    if (m_next < m_end) return true;
    if (m_done) return false;
    m_next = 0;
    m_end = m_stream.Read(m_buffer, sizeof(m_buffer));
    if (m_end == 0) m_done = true;
    return m_end != 0;
  }

  ByteStream& m_stream;
  uint8_t m_buffer[16384];
  unsigned long m_next = 0;
  unsigned long m_end = 0;
  bool m_done = false;
};

bool isScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// "%d" of the C library's scanner: blanks, a sign, at least one digit. Values outside the
// int range do not match.
bool scanInt(const char*& p, int& value) {
  // Works on a copy, so p and value change only on a match.
  const char* q = p;
  while (isScanSpace(*q)) ++q;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  if (*q < '0' || *q > '9') return false;
  long long number = 0;
  for (; *q >= '0' && *q <= '9'; ++q) {
    number = number * 10 + (*q - '0');
    // Tested at each digit, so number cannot overflow. One above INT_MAX is let through for
    // "-2147483648"; without the sign the range test below refuses it.
    if (number > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) number = -number;
  if (number < INT_MIN || number > INT_MAX) return false;
  value = static_cast<int>(number);
  p = q;
  return true;
}

// "<word> %d %d" at the very start of the line.
bool scanWordPair(const std::string& line, const char* word, int& a, int& b) {
  // No blank is needed after the word, and whatever follows the second number is ignored. On
  // failure a may already have been overwritten.
  size_t length = std::strlen(word);
  if (line.compare(0, length, word) != 0) return false;
  const char* p = line.c_str() + length;
  return scanInt(p, a) && scanInt(p, b);
}

enum class LineKind { FileRange, RangeStart, RangeEnd, Comment, Text, Error };

// One object serves every line of a file: a and b are meaningful only for the two range kinds, id
// and text only for Text.
struct ParsedLine {
  LineKind kind = LineKind::Error;
  int a = 0, b = 0;
  int64_t id = 0;  // text lines; may lie outside the int range
  std::string text;
};

// Keywords are tried first, then comments, then a text line, which must begin with its id. A
// keyword without its two numbers, a line of blanks only and an indented id all end as Error.
void classify(const std::string& line, ParsedLine& out) {
  if (scanWordPair(line, "filerange", out.a, out.b)) {
    out.kind = LineKind::FileRange;
    return;
  }
  if (scanWordPair(line, "rangestart", out.a, out.b)) {
    out.kind = LineKind::RangeStart;
    return;
  }
  if (line.compare(0, 8, "rangeend") == 0 && line.find_first_not_of(" \t", 8) == std::string::npos) {
    out.kind = LineKind::RangeEnd;
    return;
  }
  if (line.empty() || line.compare(0, 2, "//") == 0) {
    out.kind = LineKind::Comment;
    return;
  }
  size_t digits = 0;
  int64_t id = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
    // Further digits are skipped once id is large, which avoids overflow. Such an id stays far
    // outside the int range, so Load drops the line as out of range.
    if (id <= INT64_MAX / 100) id = id * 10 + (line[digits] - '0');
    ++digits;
  }
  out.kind = LineKind::Error;
  if (digits == 0) return;
  size_t textStart = line.find_first_not_of(" \t", digits);
  if (textStart == digits) return;  // something other than a blank follows the id
  out.kind = LineKind::Text;
  out.id = id;
  if (textStart == std::string::npos) {
    out.text.clear();
    return;
  }
  // Blanks at the end are cut: in "12  Hello  " the text runs from 4 to 8, which gives 5
  // characters.
  size_t textEnd = line.find_last_not_of(" \t");
  out.text = line.substr(textStart, textEnd + 1 - textStart);
}

// The ids within the ranges of a file, as disjoint spans. A range is accepted only when
// neither bound lies within an earlier one, so each earlier range lies either outside it or
// wholly within it: the spans it covers merge into it.
class CoveredIds {
 public:
  bool Contains(int32_t id) const {
    // The spans are disjoint, so only the last one starting at or before id can hold it. With
    // 10-20 and 30-40, id 25 is tested against 10-20 and is not covered.
    auto after = m_spans.upper_bound(id);
    return after != m_spans.begin() && std::prev(after)->second >= id;
  }
  // Adds [min, max], neither of whose bounds Contains.
  void Add(int32_t min, int32_t max) {
    // Spans that start within the new range also end within it, so they can go: adding 5-50 to
    // 10-20 and 30-40 leaves 5-50 alone.
    m_spans.erase(m_spans.lower_bound(min), m_spans.upper_bound(max));
    m_spans.emplace(min, max);
  }

 private:
  std::map<int32_t, int32_t> m_spans;  // first id -> last id
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// LocalizerResourceTxt

struct LocalizerResourceTxt::Data {
  struct Range {
    int32_t min, max;
    PoolArray<char> comment;
  };
  struct Line {
    int32_t id;
    PoolArray<wchar_t> wide;
    PoolArray<char> text;
    // Null only when the pool gave no storage; Load tolerates that, and GetComment then answers an
    // empty text.
    PoolArray<char> comment;
  };

  std::string name;
  int32_t fileMin = 0;
  int32_t fileMax = 0;
  PoolArray<char> fileComment;
  PoolVector<Range> ranges{mempool_alloc<Range>(LocalizerImp::Allocator())};
  PoolVector<Line> lines{mempool_alloc<Line>(LocalizerImp::Allocator())};

  // Needs lines sorted by id, which holds only once Load has finished.
  const Line* find(int id) const {
    auto it = std::lower_bound(lines.begin(), lines.end(), id, [](const Line& line, int key) { return line.id < key; });
    return it != lines.end() && it->id == id ? &*it : nullptr;
  }
};

LocalizerResourceTxt::LocalizerResourceTxt() : m_data(std::make_unique<Data>()) {}
LocalizerResourceTxt::~LocalizerResourceTxt() = default;

std::unique_ptr<LocalizerResourceTxt> LocalizerResourceTxt::Load(const char* fileName) {
  if (!fileName) return nullptr;
  FileStream stream;
  if (!stream.Open(fileName, SM_Read)) return nullptr;
  return Load(fileName, stream);
}

std::unique_ptr<LocalizerResourceTxt> LocalizerResourceTxt::Load(const char* fileName, ByteStream& stream) {
  if (!fileName) fileName = "";
  std::unique_ptr<LocalizerResourceTxt> dict(new LocalizerResourceTxt());
  Data& d = *dict->m_data;
  d.name = fileName;

  LineReader reader(stream);
  CoveredIds covered;  // ids within the ranges so far
  // Whether an id has a text already: while the ids come in ascending order the last one tells;
  // after that a set of them, made once.
  bool ascending = true;
  std::unordered_set<int32_t> ids;
  // For the ids 5, 9, 7 the first two pass on the comparison alone; 7 is not above 9, so the set
  // is built from 5 and 9 and searched. From then on Load must add each new id to it.
  auto hasText = [&](int32_t id) {
    if (ascending && (d.lines.empty() || id > d.lines.back().id)) return false;
    if (ascending) {
      ascending = false;
      for (const Data::Line& known : d.lines) ids.insert(known.id);
    }
    return ids.count(id) != 0;
  };
  std::string line;
  std::string pending;  // comment lines waiting for the next entry
  ParsedLine parsed;
  bool inRange = false;
  int lineNumber = 0;
  // Hands over the gathered comment lines and empties pending, so that they belong to one entry
  // only.
  auto comment = [&]() {
    PoolArray<char> text = poolText(pending.data(), pending.size());
    pending.clear();
    return text;
  };

  while (reader.next(line)) {
    ++lineNumber;
    classify(line, parsed);
    // In the cases below, continue goes on to the next line, while break leaves the switch for the
    // trace after it and ends the load: it marks a line that is out of place, such as a text
    // outside a range.
    switch (parsed.kind) {
      case LineKind::Error:
        dbTracef("LOCALIZER -- Parsing error on line %d in %s", lineNumber, fileName);
        return nullptr;
      case LineKind::Comment:
        pending += line;
        pending += '\n';
        continue;
      case LineKind::FileRange:
        if (inRange) break;
        // Both zero means that no filerange was read yet. A real one cannot look like that, since
        // its minimum must be below its maximum.
        if (d.fileMin != 0 || d.fileMax != 0) {
          dbTracef("LOCALIZER -- Duplicate filerange at line %i in %s", lineNumber, fileName);
          return nullptr;
        }
        if (parsed.a >= parsed.b) {
          dbTracef("LOCALIZER -- Invalid filerange at line %i in %s", lineNumber, fileName);
          return nullptr;
        }
        d.fileMin = parsed.a;
        d.fileMax = parsed.b;
        d.fileComment = comment();
        continue;
      case LineKind::RangeStart: {
        if (inRange) break;
        if (d.fileMin == 0 && d.fileMax == 0) {
          dbTracef("LOCALIZER -- Missing filerange at line %i in %s", lineNumber, fileName);
          return nullptr;
        }
        if (parsed.a >= parsed.b) {
          dbTracef("LOCALIZER -- Invalid range at line %i in %s", lineNumber, fileName);
          return nullptr;
        }
        if (parsed.a < d.fileMin || parsed.b > d.fileMax) {
          dbTracef("LOCALIZER -- Range outside of filerange at line %i in %s", lineNumber, fileName);
          return nullptr;
        }
        // Testing the bounds is enough for the rule of CoveredIds: after 10-20, a range 15-25 is
        // refused and 5-30 accepted.
        if (covered.Contains(parsed.a) || covered.Contains(parsed.b)) {
          dbTracef("LOCALIZER -- Colliding range at line %i in %s", lineNumber, fileName);
          return nullptr;
        }
        covered.Add(parsed.a, parsed.b);
        d.ranges.push_back(Data::Range{parsed.a, parsed.b, comment()});
        inRange = true;
        continue;
      }
      case LineKind::Text: {
        if (!inRange) break;
        const Data::Range& open = d.ranges.back();
        // Ids beyond 32 bits skip this test, because the cast would change them, and fall to the
        // range test below. Both tests drop just the line: the first text of an id stays, the load
        // goes on, and pending comments wait for the next entry.
        if (parsed.id >= INT32_MIN && parsed.id <= INT32_MAX && hasText(static_cast<int32_t>(parsed.id))) {
          dbTracef("LOCALIZER -- Duplicate string line %i in %s", lineNumber, fileName);
          continue;
        }
        if (parsed.id < open.min || parsed.id > open.max) {
          dbTracef("LOCALIZER -- String out of range line %i in %s", lineNumber, fileName);
          continue;
        }
        Data::Line entry{static_cast<int32_t>(parsed.id), poolArray<wchar_t>(parsed.text.size() + 1),
                         poolText(parsed.text.data(), parsed.text.size()), comment()};
        // Empty texts have storage too, so null here can only mean a failed allocation.
        if (!entry.wide || !entry.text) {
          dbTracef("LOCALIZER -- Out of memory on line %d in %s", lineNumber, fileName);
          return nullptr;
        }
        Localizer::String2LocString(entry.wide.get(), static_cast<unsigned long>(parsed.text.size() + 1), parsed.text.c_str());
        // Once the set exists hasText looks nowhere else, so an id left out would let its
        // duplicate in.
        if (!ascending) ids.insert(entry.id);
        d.lines.push_back(std::move(entry));
        continue;
      }
      case LineKind::RangeEnd:
        if (!inRange) break;
        inRange = false;
        continue;
    }
    dbTracef("LOCALIZER -- Unexpected error on line %d in %s", lineNumber, fileName);
    return nullptr;
  }
  if (inRange) {
    dbTracef("LOCALIZER -- Missing final range end in %s", fileName);
    return nullptr;
  }
  if (d.fileMin == 0 && d.fileMax == 0) {
    dbTracef("LOCALIZER -- File is missing file range in %s", fileName);
    return nullptr;
  }
  // Texts are gathered in file order and sorted once: inserting each at its place costs
  // quadratic time when the ids do not come in ascending order.
  auto byId = [](const Data::Line& a, const Data::Line& b) { return a.id < b.id; };
  // Ids are unique by now, so the order of equal elements does not matter.
  if (!std::is_sorted(d.lines.begin(), d.lines.end(), byId)) std::sort(d.lines.begin(), d.lines.end(), byId);
  return dict;
}

const char* LocalizerResourceTxt::GetName() const { return m_data->name.c_str(); }
int LocalizerResourceTxt::RangeMin() const { return m_data->fileMin; }
int LocalizerResourceTxt::RangeMax() const { return m_data->fileMax; }

bool LocalizerResourceTxt::GetString(wchar_t* out, unsigned long size, int id) const {
  const Data::Line* line = m_data->find(id);
  if (!line) return false;
  resCopyWide(out, size, line->wide.get());
  return true;
}

const char* LocalizerResourceTxt::FileRangeComment() const {
  return m_data->fileComment ? m_data->fileComment.get() : "";
}

const char* LocalizerResourceTxt::GetText(int id) const {
  const Data::Line* line = m_data->find(id);
  return line ? line->text.get() : nullptr;
}

const char* LocalizerResourceTxt::GetComment(int id) const {
  const Data::Line* line = m_data->find(id);
  // Null means an unknown id; a known one without a comment gives an empty text.
  if (!line) return nullptr;
  return line->comment ? line->comment.get() : "";
}

unsigned long LocalizerResourceTxt::Count() const { return static_cast<unsigned long>(m_data->lines.size()); }

// ---------------------------------------------------------------------------------------------
// LocalizerResourceUCS

namespace {

bool isWideScanSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r'; }

// One line of the image: [start, end) without its separator.
struct WLine {
  const wchar_t* start;
  const wchar_t* digitsEnd;
  const wchar_t* text;
  const wchar_t* end;
};

// Does not check that there is an id; scanId does that later. No blank is needed after the digits:
// "12abc" gives the text "abc".
WLine WBufParseLine(const wchar_t* line, const wchar_t* end) {
  const wchar_t* p = line;
  while (p < end && *p >= L'0' && *p <= L'9') ++p;
  const wchar_t* digitsEnd = p;
  while (p < end && (*p == L' ' || *p == L'\t')) ++p;
  return WLine{line, digitsEnd, p, end};
}

// Walks the lines of the image; CR LF and a bare LF both separate lines, every other
// character (a lone CR too) belongs to its line. Empty lines are skipped.
template <class Callback>
bool WBufParse(const wchar_t* buffer, const wchar_t* bufferEnd, Callback&& callback) {
  const wchar_t* line = buffer;
  while (line < bufferEnd) {
    const wchar_t* separator = std::find(line, bufferEnd, L'\n');
    const wchar_t* end = separator;
    // A CR is cut only when an LF follows it; as the last character of the image it stays in the
    // text. A line of CR LF alone becomes empty and is skipped.
    if (end > line && end < bufferEnd && end[-1] == L'\r') --end;
    if (end > line && !callback(WBufParseLine(line, end))) return false;
    line = separator == bufferEnd ? bufferEnd : separator + 1;
  }
  return true;
}

// The wide "%u" of the C library's scanner at the line's start (blanks, a sign, digits),
// limited to ids of the signed 32-bit range.
bool scanId(const wchar_t* p, const wchar_t* end, int32_t& id) {
  while (p < end && isWideScanSpace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == L'+' || *p == L'-')) negative = *p++ == L'-';
  if (p >= end || *p < L'0' || *p > L'9') return false;
  int64_t value = 0;
  for (; p < end && *p >= L'0' && *p <= L'9'; ++p) {
    value = value * 10 + (*p - L'0');
    // Tested at each digit, so the 64-bit value cannot overflow however long the number is.
    if (value > INT32_MAX) return false;
  }
  // "-0" is still read as id 0, "-5" is refused.
  if (negative && value != 0) return false;  // would read as a number above the signed range
  id = static_cast<int32_t>(value);
  return true;
}

}  // namespace

// The text pointers of lines point into block, which holds all the texts end to end, each
// terminated. Both must live equally long, and block must not be reallocated once lines is filled.
struct LocalizerResourceUCS::Data {
  struct Line {
    int32_t id;
    const wchar_t* text;
  };
  std::string name;
  uint32_t count = 0;
  PoolArray<Line> lines;
  PoolArray<wchar_t> block;

  const Line* find(int id) const {
    const Line* begin = lines.get();
    const Line* end = begin + count;
    const Line* it = std::lower_bound(begin, end, id, [](const Line& line, int key) { return line.id < key; });
    // An empty dictionary has begin equal to end, so nothing is read from the null array.
    return it != end && it->id == id ? it : nullptr;
  }
};

LocalizerResourceUCS::LocalizerResourceUCS() : m_data(std::make_unique<Data>()) {}
LocalizerResourceUCS::~LocalizerResourceUCS() = default;

std::unique_ptr<LocalizerResourceUCS> LocalizerResourceUCS::Load(const char* fileName) {
  if (!fileName) return nullptr;
  FileStream stream;
  if (!stream.Open(fileName, SM_Read)) return nullptr;
  return Load(fileName, stream);
}

std::unique_ptr<LocalizerResourceUCS> LocalizerResourceUCS::Load(const char* fileName, ByteStream& stream) {
  if (!fileName) fileName = "";
  // The file image: a byte order mark, then 16-bit little-endian units, one character each.
  const unsigned long length = stream.GetLen();
  const unsigned long position = stream.GetPos();
  // The order matters: with the position past the end, the unsigned subtraction would wrap to a
  // huge length.
  if (position > length || length - position < 2) return nullptr;
  const unsigned long remaining = length - position - 2;
  if (remaining % 2 != 0) return nullptr;
  uint8_t mark[2];
  if (stream.Read(mark, 2) != 2 || mark[0] != 0xFF || mark[1] != 0xFE) return nullptr;
  const size_t units = remaining / 2;
  // The extra element holds the terminator and keeps the count above zero, so a file with only its
  // mark is not taken for a failed allocation.
  PoolArray<wchar_t> image = poolArray<wchar_t>(units + 1);
  if (!image) return nullptr;
  uint8_t block[16384];
  size_t filled = 0;
  while (filled < units) {
    // Always even, as the block size is, and the loop below reads until it is reached: no unit is
    // split between two blocks, and i + 1 stays within the bytes read.
    size_t want = std::min<size_t>(sizeof(block), (units - filled) * 2);
    size_t got = 0;
    while (got < want) {
      unsigned long n = stream.Read(block + got, static_cast<unsigned long>(want - got));
      if (n == 0) return nullptr;
      got += n;
    }
    for (size_t i = 0; i < got; i += 2) image[filled++] = static_cast<wchar_t>(block[i] | (block[i + 1] << 8));
  }
  image[units] = L'\0';
  const wchar_t* begin = image.get();
  const wchar_t* end = begin + units;

  uint64_t lineCount = 0;
  uint64_t charCount = 0;
  WBufParse(begin, end, [&](const WLine& line) {
    ++lineCount;
    // One more for the terminator: the lines "1 Hi" and "2 Yes" need 3 + 4 = 7 characters. The
    // second walk fills exactly this much, so both must see the same lines.
    charCount += static_cast<uint64_t>(line.end - line.text) + 1;
    return true;
  });

  std::unique_ptr<LocalizerResourceUCS> dict(new LocalizerResourceUCS());
  Data& d = *dict->m_data;
  d.name = fileName;
  if (lineCount != 0) {
    d.lines = poolArray<Data::Line>(lineCount);
    d.block = poolArray<wchar_t>(charCount);
    if (!d.lines || !d.block) return nullptr;
  }
  uint64_t filledLines = 0;
  wchar_t* cursor = d.block.get();
  bool parsed = WBufParse(begin, end, [&](const WLine& line) {
    int32_t id = 0;
    // One line without a valid id stops the walk and refuses the whole file.
    if (filledLines == lineCount || !scanId(line.start, line.end, id)) return false;
    const size_t length = static_cast<size_t>(line.end - line.text);
    std::copy(line.text, line.end, cursor);
    cursor[length] = L'\0';
    d.lines[filledLines++] = Data::Line{id, cursor};
    cursor += length + 1;
    return true;
  });
  if (!parsed || filledLines != lineCount) return nullptr;
  d.count = static_cast<uint32_t>(lineCount);
  Data::Line* first = d.lines.get();
  Data::Line* last = first + d.count;
  // Sorting serves the search in find and puts equal ids side by side, where the next step sees
  // them. A repeated id refuses the file here, while the text format keeps the first and goes on.
  std::stable_sort(first, last, [](const Data::Line& a, const Data::Line& b) { return a.id < b.id; });
  if (std::adjacent_find(first, last, [](const Data::Line& a, const Data::Line& b) { return a.id == b.id; }) != last)
    return nullptr;
  return dict;
}

const char* LocalizerResourceUCS::GetName() const { return m_data->name.c_str(); }
// Relies on the sorted order: ids 7, 3 and 12 give the range 3 to 12. Id 5 then lies in the range
// although GetString has no text for it. Without lines the range is 0 to 0.
int LocalizerResourceUCS::RangeMin() const { return m_data->count ? m_data->lines[0].id : 0; }
int LocalizerResourceUCS::RangeMax() const { return m_data->count ? m_data->lines[m_data->count - 1].id : 0; }

bool LocalizerResourceUCS::GetString(wchar_t* out, unsigned long size, int id) const {
  const Data::Line* line = m_data->find(id);
  if (!line) return false;
  resCopyWide(out, size, line->text);
  return true;
}

unsigned long LocalizerResourceUCS::Count() const { return m_data->count; }
