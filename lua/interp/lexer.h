#pragma once
// The lexer of the Lua 4.0 front end: turns source text into tokens and formats the
// published syntax-error messages, which name the last token read, its line and the chunk.

#include <cstddef>

#include "lua/interp/funcproto.h"

namespace lua4 {

/// Token kinds beyond the single characters, which stand for themselves (0 to 255).
enum TokenKind : int {
  TK_AND = 257,
  TK_BREAK,
  TK_DO,
  TK_ELSE,
  TK_ELSEIF,
  TK_END,
  TK_FOR,
  TK_FUNCTION,
  TK_IF,
  TK_LOCAL,
  TK_NIL,
  TK_NOT,
  TK_OR,
  TK_REPEAT,
  TK_RETURN,
  TK_THEN,
  TK_UNTIL,
  TK_WHILE,
  TK_NAME,
  TK_CONCAT,
  TK_DOTS,
  TK_EQ,
  TK_GE,
  TK_LE,
  TK_NE,
  TK_NUMBER,
  TK_STRING,
  TK_EOS
};

/// One token with its value and the text messages show for it.
struct Token {
  int kind = TK_EOS;
  Number number = 0;  // TK_NUMBER
  Str value;          // TK_NAME, TK_STRING
  Str shown;          // name, numeral or string as read (strings with their delimiters)
};

/// Reads a numeral as the lexer and text-to-number conversions do (decimal digits, one point,
/// an optional exponent; no sign, no hexadecimal), correctly rounded and whatever the process
/// locale; false when text[0..size) is not exactly such a numeral.
bool readDecimal(const char* text, size_t size, Number* out);

/// Largest number of nested syntactic levels (blocks, expressions, functions, tables) one
/// chunk may use, so that hostile text cannot exhaust the native stack.
inline constexpr int MAX_SYNTAX_LEVELS = 400;

class Lexer {
 public:
  /// Reads from text[0..size) (not copied; it must outlive the lexer). chunkName names the
  /// chunk in messages ("@file", "=name" or the text itself).
  Lexer(const char* text, size_t size, const char* chunkName);

  /// Moves to the next token (the look-ahead one when there is one).
  void next();
  /// Reads the token after the current one into lookahead() (once per token).
  void peek();
  const Token& current() const { return current_; }
  const Token& lookahead() const { return ahead_; }
  bool hasLookahead() const { return ahead_.kind != TK_EOS; }
  /// Line the lexer has reached.
  int line() const { return line_; }
  /// Line of the token consumed last.
  int lastLine() const { return lastLine_; }
  const char* chunkName() const { return chunkName_; }

  /// Throws the syntax error msg naming the current token.
  [[noreturn]] void error(const char* msg) const;
  /// Throws the syntax error msg naming shown as the last token read.
  [[noreturn]] void errorNaming(const char* msg, const char* shown) const;
  /// Throws "too many <what> (limit=<limit>)" when value exceeds limit.
  void checkLimit(int value, int limit, const char* what) const;

  /// The text messages show for a token kind (empty for names, numbers and strings).
  static const char* kindText(int kind);

 private:
  int lex(Token& token);
  void advance() { current_char_ = pos_ < size_ ? static_cast<unsigned char>(text_[pos_++]) : -1; }
  void newLine();
  void readNumber(Token& token, bool leadingPoint);
  void readString(Token& token, int delimiter);
  void readLongString(Token& token);
  [[noreturn]] void errorInToken(const char* msg, const Str& partial) const;

  const char* text_;
  size_t size_;
  size_t pos_ = 0;
  int current_char_ = -1;  // -1 at the end of the text
  int line_ = 1;
  int lastLine_ = 1;
  const char* chunkName_;
  Token current_;
  Token ahead_;  // TK_EOS when there is none
};

}  // namespace lua4
