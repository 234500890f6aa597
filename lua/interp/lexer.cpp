/*
 * Scans Lua text with one character of lookahead: current_char_ holds the first character not yet
 * used, and each reader leaves it just past what it consumed. next() and peek() both go through
 * lex(), which skips blanks and comments, picks a token kind from the first character and hands
 * numerals and strings to their own readers. These build the text in token.shown, so a message can
 * quote a token that is still incomplete. Lexical and syntax errors both leave through
 * errorNaming(), which throws, so no caller sees a failed token. The constructor loads only the
 * first character; current() stays TK_EOS until next() is called.
 */
#include "lua/interp/lexer.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>

#include "lua.h"

namespace lua4 {
namespace {

// Character classes of the C locale, whatever the process locale is.
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameChar(int c) { return isAlpha(c) || isDigit(c) || c == '_'; }
bool isControl(int c) { return (c >= 0 && c < 32) || c == 127; }

// Indexed by kind - TK_AND, so the order must follow TokenKind exactly. The empty entries are
// names, numbers and strings, for which error() shows the token's own text instead.
constexpr const char* kKindTexts[] = {
    "and",   "break", "do",     "else",     "elseif", "end",    "for",   "function", "if",       "local",
    "nil",   "not",   "or",     "repeat",   "return", "then",   "until", "while",    "",         "..",
    "...",   "==",    ">=",     "<=",       "~=",     "",       "",      "<eof>"};

int reservedWord(const Str& name) {
  // Stops at TK_WHILE because the entries after it are operators and empty texts, not words.
  for (int kind = TK_AND; kind <= TK_WHILE; ++kind) {
    if (name == kKindTexts[kind - TK_AND]) return kind;
  }
  return TK_NAME;
}

}  // namespace

bool readDecimal(const char* text, size_t size, Number* out) {
  // The shape is checked here; from_chars then converts it exactly and without a locale.
  size_t i = 0;
  size_t digits = 0;
  while (i < size && isDigit(text[i])) ++i, ++digits;
  if (i < size && text[i] == '.') {
    ++i;
    while (i < size && isDigit(text[i])) ++i, ++digits;
  }
  // Digits on one side of the point are enough: "5." and ".5" pass, "." alone does not.
  if (digits == 0) return false;
  if (i < size && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < size && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < size && isDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != size) return false;
  double value = 0;
  auto [end, ec] = std::from_chars(text, text + size, value, std::chars_format::general);
  if (end != text + size) return false;
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: infinity or zero, as the C library gives. Which
    // one follows from the decimal magnitude: position of the first significant digit
    // relative to the point, plus the exponent.
    long long magnitude = 0;
    long long exponent = 0;
    bool seenPoint = false;
    bool significant = false;
    size_t k = 0;
    // Counts magnitude so that the mantissa is 0.d... times ten to that power: "123.4" gives 3,
    // "0.05" gives -1. With an exponent, "0.05e400" gives -1 + 400 = 399, hence infinity, and
    // "1e-400" gives 1 - 400 = -399, hence zero.
    for (; k < size && text[k] != 'e' && text[k] != 'E'; ++k) {
      if (text[k] == '.') {
        seenPoint = true;
      } else if (!significant && text[k] != '0') {
        significant = true;
        if (!seenPoint) ++magnitude;
      } else if (significant && !seenPoint) {
        ++magnitude;
      } else if (!significant && seenPoint) {
        --magnitude;
      }
    }
    if (k < size) {
      // The shape check above guarantees at least one character after the 'e', so k + 1 is within
      // the text.
      bool negative = text[k + 1] == '-';
      for (size_t j = k + 1; j < size; ++j) {
        // Digits stop counting once exponent reaches 100000, so a very long exponent cannot
        // overflow; it stays below 1000000.
        if (isDigit(text[j]) && exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
      }
      if (negative) exponent = -exponent;
    }
    value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    return false;
  }
  *out = value;
  return true;
}

Lexer::Lexer(const char* text, size_t size, const char* chunkName)
    : text_(text), size_(size), chunkName_(chunkName ? chunkName : "?") {
  advance();
}

const char* Lexer::kindText(int kind) {
  if (kind >= TK_AND && kind <= TK_EOS) return kKindTexts[kind - TK_AND];
  return "";
}

void Lexer::errorNaming(const char* msg, const char* shown) const {
  char where[80];
  chunkId(where, chunkName_, sizeof(where));
  char buffer[300];
  // The precisions bound each part, so the line number and chunk name still fit in the buffer
  // after a long message or token.
  std::snprintf(buffer, sizeof(buffer), "%.99s;\n  last token read: `%.30s' at line %d in %.80s", msg, shown, line_,
                where);
  throw Error{LUA_ERRSYNTAX, buffer};
}

void Lexer::error(const char* msg) const {
  int kind = current_.kind;
  if (kind < 256) {
    char single[2] = {static_cast<char>(kind), '\0'};
    errorNaming(msg, single);
  }
  const char* text = kindText(kind);
  // Reserved words and operators have a fixed text; names, numerals and strings show what was
  // read.
  errorNaming(msg, text[0] != '\0' ? text : current_.shown.c_str());
}

void Lexer::errorInToken(const char* msg, const Str& partial) const { errorNaming(msg, partial.c_str()); }

void Lexer::checkLimit(int value, int limit, const char* what) const {
  if (value > limit) {
    char buffer[100];
    std::snprintf(buffer, sizeof(buffer), "too many %.50s (limit=%d)", what, limit);
    error(buffer);
  }
}

void Lexer::next() {
  // Taken before lexing, while line_ has not yet moved on to the line of the new token.
  lastLine_ = line_;
  // TK_EOS doubles as "no look-ahead". If peek() met the end of the text, lex() simply runs again
  // and returns TK_EOS again, since current_char_ stays -1.
  if (ahead_.kind != TK_EOS) {
    std::swap(current_, ahead_);
    ahead_.kind = TK_EOS;
  } else {
    current_.kind = lex(current_);
  }
}

// Overwrites ahead_, so a second call before next() would lose a token.
void Lexer::peek() { ahead_.kind = lex(ahead_); }

// Expects current_char_ to be '\n'. Every reader that crosses a line break must come through here,
// or the line numbers in messages drift.
void Lexer::newLine() {
  advance();  // the '\n'
  // Checked before the increment, as overflowing a signed int is undefined.
  if (line_ == INT_MAX) error("chunk has too many lines");
  ++line_;
}

int Lexer::lex(Token& token) {
  for (;;) {
    int c = current_char_;
    switch (c) {
      case -1:
        return TK_EOS;
      case '\n':
        newLine();
        continue;
      case ' ':
      case '\t':
      case '\r':  // lines end at '\n' only; '\r' of other systems is blank
        advance();
        continue;
      case '-':
        advance();
        // A comment runs up to the '\n', which is left for the loop to count. "--[[" has no
        // special meaning and also ends with its line.
        if (current_char_ != '-') return '-';
        while (current_char_ != '\n' && current_char_ != -1) advance();
        continue;
      case '[':
        advance();
        if (current_char_ != '[') return '[';
        readLongString(token);
        return TK_STRING;
      case '=':
        advance();
        if (current_char_ != '=') return '=';
        advance();
        return TK_EQ;
      case '<':
        advance();
        if (current_char_ != '=') return '<';
        advance();
        return TK_LE;
      case '>':
        advance();
        if (current_char_ != '=') return '>';
        advance();
        return TK_GE;
      case '~':
        advance();
        if (current_char_ != '=') return '~';
        advance();
        return TK_NE;
      case '"':
      case '\'':
        readString(token, c);
        return TK_STRING;
      case '.':
        advance();
        if (current_char_ == '.') {
          advance();
          if (current_char_ == '.') {
            advance();
            return TK_DOTS;
          }
          return TK_CONCAT;
        }
        if (!isDigit(current_char_)) return '.';
        // The point is already consumed, so readNumber() is told to put it back in front: ".5"
        // arrives here with '5' as the current character.
        readNumber(token, true);
        return TK_NUMBER;
      default:
        break;
    }
    if (isDigit(c)) {
      readNumber(token, false);
      return TK_NUMBER;
    }
    if (isAlpha(c) || c == '_') {
      token.shown.clear();
      while (current_char_ >= 0 && isNameChar(current_char_)) {
        token.shown.push_back(static_cast<char>(current_char_));
        advance();
      }
      int kind = reservedWord(token.shown);
      // Reserved words leave value untouched, so it holds old text unless the kind is TK_NAME or
      // TK_STRING.
      if (kind == TK_NAME) token.value = token.shown;
      return kind;
    }
    if (isControl(c)) {
      char shown[8];
      // Shown as a hex code because the raw character could be unprintable, or, for a zero byte,
      // end the message text early.
      std::snprintf(shown, sizeof(shown), "0x%02X", c);
      errorNaming("invalid control char", shown);
    }
    advance();
    return c;  // single-character token
  }
}

// Collects generously and lets readDecimal() judge the result, so "3e+" or ".5.5" is reported
// whole as malformed rather than split into odd tokens.
void Lexer::readNumber(Token& token, bool leadingPoint) {
  Str& text = token.shown;
  text.clear();
  auto take = [&] {
    text.push_back(static_cast<char>(current_char_));
    advance();
  };
  if (leadingPoint) text.push_back('.');
  while (isDigit(current_char_)) take();
  if (current_char_ == '.') {
    take();
    // "1..2" could mean 1 .. 2 or a numeral with two points, so it is refused; a blank before the
    // dots makes it a concatenation.
    if (current_char_ == '.') {
      take();
      errorInToken("ambiguous syntax (decimal point x string concatenation)", text);
    }
  }
  while (isDigit(current_char_)) take();
  if (current_char_ == 'e' || current_char_ == 'E') {
    take();
    if (current_char_ == '+' || current_char_ == '-') take();
    while (isDigit(current_char_)) take();
  }
  if (!readDecimal(text.data(), text.size(), &token.number)) errorInToken("malformed number", text);
}

// shown receives the decoded text between its delimiters, not the source spelling, and value is
// cut from it at the end.
void Lexer::readString(Token& token, int delimiter) {
  Str& shown = token.shown;
  shown.clear();
  shown.push_back(static_cast<char>(delimiter));
  advance();
  while (current_char_ != delimiter) {
    switch (current_char_) {
      case -1:
      case '\n':
        errorInToken("unfinished string", shown);
      case '\\': {
        advance();  // the backslash is not kept
        int c = current_char_;
        switch (c) {
          case 'a': shown.push_back('\a'); advance(); break;
          case 'b': shown.push_back('\b'); advance(); break;
          case 'f': shown.push_back('\f'); advance(); break;
          case 'n': shown.push_back('\n'); advance(); break;
          case 'r': shown.push_back('\r'); advance(); break;
          case 't': shown.push_back('\t'); advance(); break;
          case 'v': shown.push_back('\v'); advance(); break;
          case '\n':
            shown.push_back('\n');
            newLine();
            break;
          case -1:
            break;  // reported as unfinished by the loop
          default:
            if (isDigit(c)) {
              int value = 0;
              int count = 0;
              // Takes at most three decimal digits, so "\0651" is character 65 followed by the
              // digit '1'. Three digits can reach 999, hence the range check after the loop.
              do {
                value = value * 10 + (current_char_ - '0');
                advance();
              } while (++count < 3 && isDigit(current_char_));
              if (value > 255) errorInToken("escape sequence too large", shown);
              shown.push_back(static_cast<char>(value));
            } else {
              shown.push_back(static_cast<char>(c));  // \\ \" \' and any other character as itself
              advance();
            }
        }
        break;
      }
      default:
        shown.push_back(static_cast<char>(current_char_));
        advance();
    }
  }
  shown.push_back(static_cast<char>(delimiter));
  advance();
  // Drops one delimiter at each end: "ab" is four characters in shown, of which two are kept from
  // position 1.
  token.value.assign(shown, 1, shown.size() - 2);
}

void Lexer::readLongString(Token& token) {
  // Entered on the second '['; nested [[ ]] pairs are part of the text.
  Str& shown = token.shown;
  shown.assign("[[");
  advance();
  if (current_char_ == '\n') newLine();  // a first line break is not part of the text
  int depth = 0;
  for (;;) {
    switch (current_char_) {
      case -1:
        errorInToken("unfinished long string", shown);
      case '[':
        shown.push_back('[');
        advance();
        // Brackets are consumed in pairs, so "[[[" counts as one nested opening and a single '['.
        if (current_char_ == '[') {
          ++depth;
          shown.push_back('[');
          advance();
        }
        continue;
      case ']':
        shown.push_back(']');
        advance();
        if (current_char_ == ']') {
          shown.push_back(']');
          advance();
          // Tested before the decrement, as the outermost "[[" is not counted in depth. In
          // [[a[[b]]c]] the first "]]" takes depth from 1 to 0 and the second ends the string with
          // a[[b]]c. Single brackets are not balanced: [[a[1]]] ends at the first "]]", giving a[1
          // and leaving a ']' as the next token.
          if (depth == 0) {
            token.value.assign(shown, 2, shown.size() - 4);
            return;
          }
          --depth;
        }
        continue;
      case '\n':
        shown.push_back('\n');
        newLine();
        continue;
      default:
        shown.push_back(static_cast<char>(current_char_));
        advance();
    }
  }
}

}  // namespace lua4
