/*
 * Turns the text of a state file into state blocks through a hand-written scanner and a
 * recursive-descent parser that looks one token ahead. parseStateFile loads the text and hands it
 * to parseStateText, which runs a Parser over it and moves the block or compound that the search
 * asked for into the result. Parser pulls tokens from Scanner, checks the order of the file
 * (defines, then static variables, then blocks) and translates each command through kCommands into
 * a function and its parameters. An error at any depth is thrown as ParseFailure and caught in
 * parseStateText. The symbol table is shared by successive parses and lasts until
 * stateParserShutdown, while the static variables are emptied after each parse.
 */
#include "render/stateparser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/debug.h"
#include "core/filepath_stream.h"
#include "core/strings.h"
#include "render/programmanager.h"
#include "render/rndtable.h"
#include "render/stateblock.h"
#include "render/stateblockmanager.h"
#include "render/texregistry.h"

// These members are defaulted here, where CompoundStateBlock is a complete type, so a compound
// held by the result can be destroyed properly.
StateParseResult::StateParseResult() = default;
StateParseResult::~StateParseResult() = default;
StateParseResult::StateParseResult(StateParseResult&&) noexcept = default;
StateParseResult& StateParseResult::operator=(StateParseResult&&) noexcept = default;

namespace {

// Tokens in the order their names are listed in messages; 0 is the end of the text.
enum Tok : int {
  T_END,
  T_STRING, T_VARIABLE, T_FLOAT, T_LONG, T_BOOL, T_STATEVARTYPE,
  T_OPENBRACKET, T_CLOSEBRACKET, T_OPENBRACE, T_CLOSEBRACE, T_COMMA,
  T_DEFINE, T_STATICVAR, T_STATICOPTVAR, T_SIMPLE, T_COMPOUND, T_ADDPASS,
  T_FIRST_COMMAND,
  // Command tokens form one unbroken range, so a token minus T_FIRST_COMMAND is its index in
  // kCommands. A new command needs a row at the matching place there and a larger offset here.
  T_LAST_COMMAND = T_FIRST_COMMAND + 40,
  T_NUMCOMBINERS, T_CONSTCOLOUR0, T_CONSTCOLOUR1, T_COLOURSUMCLAMP, T_TEXTUREMATRIX,
  T_WHILE, T_IF, T_ELSE, T_PRINT, T_GE, T_LE, T_EQ, T_NE,
  T_COUNT
};

// Parameter kinds: b bool, c colour, s symbol, f float, i int, v vector, t texture; u a
// number truncated to an integer and w a bool widened to one (both literals only); digits
// stand for the register-combiner parameter names the parser inserts.
struct CommandDef {
  const char* keyword;
  const char* token;
  const char* params;
  // The form in which the command's function and parameters are stored. It has to agree with the
  // id that op passes to toStateFunc.
  StateFuncID id;
  // Fetches the function when a command is parsed, not when the array is built, so the array can
  // be constant and exist before any rendering table does.
  StateFunc (*op)(const rndTable& t);
};

// OP takes the function from a slot of the rendering table. FN wraps a fixed function and ignores
// the table, though command() still calls it only when there is a table.
#define OP(id, slot) [](const rndTable& t) { return toStateFunc<id>(t.slot); }
#define FN(id, fn) [](const rndTable&) { return toStateFunc<id>(&fn); }

// The 41 commands, in token order; combinerParam and combinerStageParam take their form from
// the keyword that follows.
const CommandDef kCommands[] = {
    {"setVertexColour", "SETVERTEXCOLOUR", "c", eSF_Colour, OP(eSF_Colour, setVertexColour)},
    {"setCap", "SETCAP", "sb", eSF_IntBool, OP(eSF_IntBool, setCap)},
    {"depthWrite", "DEPTHWRITE", "b", eSF_Bool, OP(eSF_Bool, setDepthWrite)},
    {"colourWrite", "COLOURWRITE", "bbbb", eSF_Bool4, OP(eSF_Bool4, setColourWrite)},
    {"depthFunc", "DEPTHFUNC", "s", eSF_Compare, OP(eSF_Compare, setDepthFunc)},
    {"srcBlend", "SRCBLEND", "s", eSF_Int, OP(eSF_Int, setSrcBlend)},
    {"destBlend", "DESTBLEND", "s", eSF_Int, OP(eSF_Int, setDestBlend)},
    {"alphaFunc", "ALPHAFUNC", "s", eSF_Compare, OP(eSF_Compare, setAlphaFunc)},
    {"alphaRef", "ALPHAREF", "f", eSF_Float, OP(eSF_Float, setAlphaRef)},
    {"fillMode", "FILLMODE", "s", eSF_Int, OP(eSF_Int, setPolyFill)},
    {"cullMode", "CULLMODE", "s", eSF_Int, OP(eSF_Int, setCullMode)},
    {"lineWidth", "LINEWIDTH", "f", eSF_Float, OP(eSF_Float, setLineWidth)},
    {"pointSize", "POINTSIZE", "f", eSF_Float, OP(eSF_Float, setPointSize)},
    {"polygonOffset", "POLYGONOFFSET", "ff", eSF_FloatFloat, OP(eSF_FloatFloat, setPolygonOffset)},
    {"stencilMask", "STENCILMASK", "s", eSF_Int, OP(eSF_Int, setStencilMask)},
    {"stencilFunc", "STENCILFUNC", "sii", eSF_StencilFunc, OP(eSF_StencilFunc, setStencilFunc)},
    {"stencilOp", "STENCILOP", "sss", eSF_StencilOp, OP(eSF_StencilOp, setStencilOp)},
    {"material", "MATERIAL", "sc", eSF_IntColour, OP(eSF_IntColour, setMaterialProperty)},
    {"activeTexture", "ACTIVETEXTURE", "u", eSF_Int, OP(eSF_Int, setTextureUnit)},
    {"texture", "TEXTURE", "t", eSF_Texture, OP(eSF_Texture, bindTexture)},
    {"textureBind", "TEXTUREBIND", "ut", eSF_TextureUnit, OP(eSF_TextureUnit, bindTextureToTextureUnit)},
    {"textureMode", "TEXTUREMODE", "s", eSF_Int, OP(eSF_Int, setTextureUnitMode)},
    {"textureFilter", "TEXTUREFILTER", "ss", eSF_Filter, OP(eSF_Filter, setTextureFilter)},
    {"textureWrap", "TEXTUREWRAP", "sss", eSF_Wrap, OP(eSF_Wrap, setTextureWrap)},
    {"texgenMode", "TEXGENMODE", "ss", eSF_IntTexgen, OP(eSF_IntTexgen, setTexgenMode)},
    {"texgenPlane", "TEXGENPLANE", "sbv", eSF_TexgenPlane, OP(eSF_TexgenPlane, setTexgenPlane)},
    {"combinerInput", "COMBINERINPUT", "ssssss", eSF_Int6, OP(eSF_Int6, combinerInput)},
    {"combinerOutput", "COMBINEROUTPUT", "sssssssbbb", eSF_CombinerOutput, OP(eSF_CombinerOutput, combinerOutput)},
    {"finalCombinerInput", "FINALCOMBINERINPUT", "ssss", eSF_Int4, OP(eSF_Int4, finalCombinerInput)},
    {"combinerParam", "COMBINERPARAM", "", eSF_IntInt, nullptr},
    {"combinerStageParam", "COMBINERSTAGEPARAM", "", eSF_IntIntFloatv, nullptr},
    {"combineSource", "COMBINESOURCE", "ssss", eSF_Int4, OP(eSF_Int4, setCombineSource)},
    {"combineFunction", "COMBINEFUNCTION", "ssf", eSF_IntIntFloat, OP(eSF_IntIntFloat, setCombineFunction)},
    {"combineColour", "COMBINECOLOUR", "c", eSF_Colour, OP(eSF_Colour, setCombineColour)},
    {"combineColourStage", "COMBINECOLOURSTAGE", "uc", eSF_IntColour, OP(eSF_IntColour, setCombineColourForTextureUnit)},
    {"disableArrayElement", "DISABLEARRAYELEMENT", "s", eSF_Int, OP(eSF_Int, disableArrayElement)},
    {"enableArrayElement", "ENABLEARRAYELEMENT", "s", eSF_Int, OP(eSF_Int, enableArrayElement)},
    {"setVertexProgram", "SETVERTEXPROGRAM", "s", eSF_VertexProgram,
     FN(eSF_VertexProgram, VertexProgramManager::setVertexProgram)},
    {"setFragmentProgram", "SETFRAGMENTPROGRAM", "s", eSF_FragmentProgram,
     FN(eSF_FragmentProgram, FragmentProgramManager::setFragmentProgram)},
    {"setProgramVarLocal", "SETPROGRAMVARLOCAL", "siv", eSF_ProgramVar, OP(eSF_ProgramVar, setProgramLocalVar)},
    {"setProgramVarEnv", "SETPROGRAMVARENV", "siv", eSF_ProgramVar, OP(eSF_ProgramVar, setProgramEnvironmentVar)},
};
// Catches a row added or removed without moving T_LAST_COMMAND. It cannot notice two rows swapped,
// which would also break the two fixed offsets below.
static_assert(sizeof kCommands / sizeof kCommands[0] == T_LAST_COMMAND - T_FIRST_COMMAND + 1);
// 29 and 30 are the row indexes of combinerParam and combinerStageParam in kCommands, so a row
// inserted above them means changing these as well.
constexpr int kCombinerParam = T_FIRST_COMMAND + 29;
constexpr int kCombinerStageParam = T_FIRST_COMMAND + 30;

// The forms of combinerParam and combinerStageParam.
constexpr uint32_t kNumGeneralCombiners = 0x854E;
constexpr uint32_t kColourSumClamp = 0x854F;
constexpr uint32_t kConstantColour0 = 0x852A;
constexpr uint32_t kConstantColour1 = 0x852B;

struct Keyword {
  const char* text;
  Tok tok;
  // For T_BOOL this is 0 or 1. For T_STATEVARTYPE it is the number that declarations() casts to
  // StateVarType, so it must match that enumeration. It carries nothing for the other keywords.
  int32_t value;
};

// Scanner compares whole words with this list before the commands. A word found here is not a
// T_STRING, so it cannot be used as the name of a block, symbol or texture.
const Keyword kKeywords[] = {
    {"true", T_BOOL, 1},          {"false", T_BOOL, 0},           {"Bool", T_STATEVARTYPE, 0},
    {"Float", T_STATEVARTYPE, 1}, {"Int", T_STATEVARTYPE, 2},     {"Vector", T_STATEVARTYPE, 3},
    {"Colour", T_STATEVARTYPE, 4}, {"Texture", T_STATEVARTYPE, 5}, {"static", T_STATICVAR, 0},
    {"simple", T_SIMPLE, 0},      {"compound", T_COMPOUND, 0},    {"addPass", T_ADDPASS, 0},
    {"numCombiners", T_NUMCOMBINERS, 0},   {"constColour0", T_CONSTCOLOUR0, 0},
    {"constColour1", T_CONSTCOLOUR1, 0},   {"colourSumClamp", T_COLOURSUMCLAMP, 0},
    {"textureMatrix", T_TEXTUREMATRIX, 0}, {"while", T_WHILE, 0}, {"if", T_IF, 0},
    {"else", T_ELSE, 0},          {"print", T_PRINT, 0},
};

// Maps a token to its name in three ranges: the first 18 tokens, the 41 commands, then the rest.
// T_NUMCOMBINERS is T_LAST_COMMAND + 1, so the subtraction gives it index 0 of kTail. Both name
// arrays must follow the order of Tok.
const char* tokenName(int tok) {
  static const char* const kNames[] = {"$end", "STRING", "VARIABLE", "FLOAT", "LONG", "BOOL", "STATEVARTYPE",
                                       "OPENBRACKET", "CLOSEBRACKET", "OPENBRACE", "CLOSEBRACE", "COMMA",
                                       "DEFINE", "STATICVAR", "STATICOPTVAR", "SIMPLE", "COMPOUND", "ADDPASS"};
  static const char* const kTail[] = {"NUMCOMBINERS", "CONSTCOLOUR0", "CONSTCOLOUR1", "COLOURSUMCLAMP",
                                      "TEXTUREMATRIX", "WHILE", "IF", "ELSE", "PRINT", "GE", "LE", "EQ", "NE"};
  if (tok < T_FIRST_COMMAND) return kNames[tok];
  if (tok <= T_LAST_COMMAND) return kCommands[tok - T_FIRST_COMMAND].token;
  return kTail[tok - T_LAST_COMMAND - 1];
}

// The symbol table and the static variables of the file being read.
std::vector<StateSymbol> g_symbolTable;
// An ordered set, so a name declared twice is kept once and the list built from it is sorted.
std::set<std::string> s_staticVariables;

// A failed parse: the message, already in its final form.
struct ParseFailure {
  std::string message;
};

// The whole file in memory and the scanner's read position in it.
struct FileBuffer {
  const char* data = nullptr;
  std::size_t length = 0;
  std::size_t pos = 0;
};

// The scanner's input: up to count bytes from the read position; 0 at the end.
std::size_t readParseBuffer(FileBuffer& file, char* dest, std::size_t count) {
  const std::size_t n = std::min(count, file.length - file.pos);
  // Leaves before memcpy, because an empty text may come with a null data pointer, which memcpy
  // must not be given even for zero bytes.
  if (n == 0) return 0;
  std::memcpy(dest, file.data + file.pos, n);
  file.pos += n;
  return n;
}

// These tests use plain ASCII ranges, so they ignore the locale and answer false for the -1 that
// peek() gives at the end.
bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isHex(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Splits the text into tokens, reading it in chunks through peek(). Each branch of next() first
// measures a token by looking ahead, then consumes it with take(), so nothing is given up until
// the token's full length is known.
class Scanner {
 public:
  static constexpr std::size_t kRequest = 8192;
  static constexpr std::size_t kMaxToken = 8191;

  Scanner(FileBuffer& file, std::string name) : m_file(file), m_name(std::move(name)) {}

  int line() const { return m_line; }
  const std::string& text() const { return m_text; }

  // The next token; its text in text(), a keyword's value in value().
  Tok next() {
    for (;;) {
      // Cleared first so that an error at the end of the text quotes an empty string and not the
      // previous token.
      m_text.clear();
      const int c = peek(0);
      if (c < 0) return T_END;
      if (c == ' ' || c == '\t' || c == '\n') {
        if (c == '\n') ++m_line;
        advance(1);
        continue;
      }
      if ((c == '/' || c == '-') && peek(1) == c) {
        // A comment runs to and includes a line feed; without one it is no comment.
        std::size_t n = 2;
        while (peek(n) >= 0 && peek(n) != '\n') limit(++n);
        if (peek(n) == '\n') {
          // The length limit covers comments too, line feed included: one of 8191 characters
          // passes and one of 8192 fails the parse.
          limit(n + 1);
          ++m_line;
          advance(n + 1);
          continue;
        }
      }
      if (isLetter(c)) return word();
      // The dollar sign stays in the token's text, so declarations and uses of a variable both
      // carry it, as in "$tint". A "$" without a letter after it is no token.
      if (c == '$' && isLetter(peek(1))) {
        std::size_t n = 2;
        while (isLetter(peek(n)) || isDigit(peek(n))) limit(++n);
        return take(n, T_VARIABLE);
      }
      // Hexadecimal is the one notation that gives T_LONG; plain digits give T_FLOAT. Hence a
      // #define value or an 'i' parameter has to be written like 0x10, not 16.
      if (c == '0' && peek(1) == 'x' && isHex(peek(2))) {
        std::size_t n = 3;
        while (isHex(peek(n))) limit(++n);
        Tok t = take(n, T_LONG);
        const unsigned long v = ascii_strtoul(m_text.c_str() + 2, nullptr, 16);
        // Values beyond 32 bits are held at 0xFFFFFFFF. For example, 0x1FFFFFFFF is stored as
        // 0xFFFFFFFF, which reads as -1 in the signed m_value.
        m_value = static_cast<int32_t>(v > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uint32_t>(v));
        return t;
      }
      if (isDigit(c) || (c == '.' && isDigit(peek(1)))) return number();
      if (c == '#' && match("#define")) return take(7, T_DEFINE);
      if ((c == '>' || c == '<' || c == '=' || c == '!') && peek(1) == '=')
        return take(2, c == '>' ? T_GE : c == '<' ? T_LE : c == '=' ? T_EQ : T_NE);
      switch (c) {
        case '(': return take(1, T_OPENBRACKET);
        case ')': return take(1, T_CLOSEBRACKET);
        case '{': return take(1, T_OPENBRACE);
        case '}': return take(1, T_CLOSEBRACE);
        case ',': return take(1, T_COMMA);
        default: break;
      }
      // A byte that begins no token is echoed to standard output and skipped, so it causes no
      // parse error by itself. parseStateText flushes that output at the end.
      std::fputc(c, stdout);
      advance(1);
    }
  }

  // Meaningful only while the current token is T_BOOL, T_STATEVARTYPE or T_LONG, just as
  // number_value() is only for T_FLOAT. Other tokens may leave an older number here, so callers
  // check the token and read the value before advancing.
  int32_t value() const { return m_value; }
  float number_value() const { return m_float; }

 private:
  // Classifies a run of letters and digits as a keyword, a command or, failing both, a T_STRING.
  // An underscore ends the run.
  Tok word() {
    std::size_t n = 1;
    while (isLetter(peek(n)) || isDigit(peek(n))) limit(++n);
    const std::string w = text(n);
    // Since the underscore ends a word, "static_opt" arrives here as "static" and the four
    // characters behind it are checked separately; 6 + 4 gives the 10 taken. This has to precede
    // the keyword loop, which would accept "static" alone.
    if (w == "static" && peek(6) == '_' && peek(7) == 'o' && peek(8) == 'p' && peek(9) == 't')
      return take(10, T_STATICOPTVAR);
    for (const Keyword& k : kKeywords) {
      if (w == k.text) {
        m_value = k.value;
        return take(n, k.tok);
      }
    }
    for (int i = T_FIRST_COMMAND; i <= T_LAST_COMMAND; ++i)
      if (w == kCommands[i - T_FIRST_COMMAND].keyword) return take(n, static_cast<Tok>(i));
    return take(n, T_STRING);
  }

  Tok number() {
    std::size_t n = 0;
    while (isDigit(peek(n))) limit(++n);
    // The point belongs to the number only when a digit follows, and an exponent is looked for
    // only after a fraction. So "1.5e3" is one token worth 1500, while "1e3" splits into the
    // number 1 and the word "e3".
    if (peek(n) == '.' && isDigit(peek(n + 1))) {
      n += 1;
      while (isDigit(peek(n))) limit(++n);
      if (peek(n) == 'e' || peek(n) == 'E') {
        std::size_t e = n + 1;
        // Looks past the sign with a separate index, so an "e" without digits is left unread:
        // "1.5e+" gives 1.5 and the scan resumes at "e".
        if (peek(e) == '+' || peek(e) == '-') ++e;
        if (isDigit(peek(e))) {
          n = e;
          while (isDigit(peek(n))) limit(++n);
        }
      }
    }
    Tok t = take(n, T_FLOAT);
    m_float = static_cast<float>(ascii_strtod(m_text.c_str(), nullptr));
    return t;
  }

  bool match(const char* s) {
    for (std::size_t i = 0; s[i] != 0; ++i)
      if (peek(i) != static_cast<unsigned char>(s[i])) return false;
    return true;
  }

  // A token may hold at most kMaxToken characters.
  void limit(std::size_t n) {
    if (n > kMaxToken)
      throw ParseFailure{m_name + ": token too large, exceeds YYLMAX (line " + std::to_string(m_line) + ")"};
  }

  std::string text(std::size_t n) { return m_buf.substr(m_pos, n); }

  // Consumes n characters that peek() has already brought into the buffer; it loads nothing
  // itself. m_text is a copy, so it survives the next refill.
  Tok take(std::size_t n, Tok t) {
    m_text = text(n);
    advance(n);
    return t;
  }

  void advance(std::size_t n) { m_pos += n; }

  // The byte k places ahead of the read position, or -1 past the end of the text.
  int peek(std::size_t k) {
    // Drops the consumed front of the buffer and appends another chunk, repeating because one
    // chunk may not reach k places ahead. Positions are counted from m_pos, so the n held by a
    // caller stays right when the buffer shifts.
    while (m_pos + k >= m_buf.size() && !m_eof) {
      m_buf.erase(0, m_pos);
      m_pos = 0;
      char chunk[kRequest];
      const std::size_t got = readParseBuffer(m_file, chunk, kRequest);
      if (got == 0) m_eof = true;
      m_buf.append(chunk, got);
    }
    // The cast to unsigned char keeps a byte such as 0xFF at 255, distinct from the -1 that marks
    // the end.
    return m_pos + k < m_buf.size() ? static_cast<unsigned char>(m_buf[m_pos + k]) : -1;
  }

  FileBuffer& m_file;
  std::string m_name;
  std::string m_buf;
  std::size_t m_pos = 0;
  bool m_eof = false;
  int m_line = 0;
  std::string m_text;
  int32_t m_value = 0;
  float m_float = 0.0f;
};

// Holds the current, not yet consumed token in m_tok. Each grammar method expects m_tok on its
// first token and leaves it on the first token after its construct. The parser keeps references to
// the file buffer and the search, so both must outlive it.
class Parser {
 public:
  Parser(FileBuffer& file, const char* name, const StateParseSearch& search)
      : m_scan(file, name), m_name(name), m_search(search) {
    StateBlockManager* manager = StateBlockManager::i();
    // Without a manager or a table the text is still parsed and checked in full, but the commands
    // are stored with null functions.
    m_table = manager != nullptr ? manager->getGL() : nullptr;
  }

  // Each section loop runs while its own tokens last and is never re-entered, which enforces the
  // order of the file: a #define after the first static variable or block is a syntax error.
  void run() {
    advance();
    bool statics = false, blocks = false;
    while (m_tok == T_DEFINE) {
      advance();
      const std::string name = expectText(T_STRING, {T_STRING});
      // Read before expect() advances, because the next token may overwrite the scanner's value.
      // If the token is not a T_LONG, expect() throws and the number is not used.
      const int32_t value = m_scan.value();
      expect(T_LONG, {T_LONG});
      // Defining a name again replaces its value. The entry stays after this parse, even a failed
      // one, so files parsed later can use it.
      stateSymbolLookupCreate(name.c_str())->value = static_cast<uint32_t>(value);
    }
    while (m_tok == T_STATICVAR || m_tok == T_STATICOPTVAR) {
      statics = true;
      const bool kept = m_tok == T_STATICVAR;
      advance();
      expect(T_STATEVARTYPE, {T_STATEVARTYPE});
      const std::string name = expectText(T_VARIABLE, {T_VARIABLE});
      // A static_opt declaration is checked for syntax but not recorded, so it does not reach the
      // compound's static variables.
      if (kept) staticVariableCreate(name.c_str());
    }
    while (m_tok == T_SIMPLE || m_tok == T_COMPOUND) {
      blocks = true;
      if (m_tok == T_SIMPLE)
        simpleBlock();
      else
        compoundBlock();
    }
    if (m_tok != T_END) {
      // Lists just what could still follow at this point: once a block has been read, neither
      // static variables nor defines may come.
      std::vector<int> expected = {T_END, T_SIMPLE, T_COMPOUND};
      if (!blocks) expected.insert(expected.end(), {T_STATICVAR, T_STATICOPTVAR});
      if (!blocks && !statics) expected.push_back(T_DEFINE);
      syntaxError(expected);
    }
  }

 private:
  struct Declaration {
    std::string name;
    StateVarType type;
  };

  void advance() { m_tok = m_scan.next(); }

  [[noreturn]] void fail(const std::string& message) { throw ParseFailure{m_name + ": " + message}; }

  [[noreturn]] void syntaxError(std::vector<int> expected) {
    // Sorting puts the names in token order whatever order the caller used. A "{" on the third
    // line where a declaration list needs a comma gives "Error(line:2) : parse error, expecting
    // `CLOSEBRACKET' or `COMMA' at '{'", after the file name.
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::string message = "parse error";
    // With five or more candidates the list is left out and the message says just "parse error".
    if (expected.size() < 5) {
      for (std::size_t i = 0; i < expected.size(); ++i) {
        message += i == 0 ? ", expecting `" : " or `";
        message += tokenName(expected[i]);
        message += "'";
      }
    }
    fail("Error(line:" + std::to_string(m_scan.line()) + ") : " + message + " at '" + m_scan.text() + "'");
  }

  void expect(Tok tok, std::vector<int> expected) {
    if (m_tok != tok) syntaxError(std::move(expected));
    advance();
  }

  std::string expectText(Tok tok, std::vector<int> expected) {
    if (m_tok != tok) syntaxError(std::move(expected));
    // Copied before advancing, since the scanner reuses its text for the next token.
    std::string text = m_scan.text();
    advance();
    return text;
  }

  // "(" [type variable ("," type variable)*] ")"
  std::vector<Declaration> declarations() {
    std::vector<Declaration> out;
    expect(T_OPENBRACKET, {T_OPENBRACKET});
    if (m_tok == T_CLOSEBRACKET) {
      advance();
      return out;
    }
    for (;;) {
      // An empty list is accepted only directly after the opening bracket; after a comma another
      // type has to follow.
      if (m_tok != T_STATEVARTYPE) syntaxError(out.empty() ? std::vector<int>{T_STATEVARTYPE, T_CLOSEBRACKET}
                                                           : std::vector<int>{T_STATEVARTYPE});
      const auto type = static_cast<StateVarType>(m_scan.value());
      advance();
      out.push_back({expectText(T_VARIABLE, {T_VARIABLE}), type});
      if (m_tok == T_CLOSEBRACKET) break;
      expect(T_COMMA, {T_COMMA, T_CLOSEBRACKET});
    }
    advance();
    return out;
  }

  // Parses one simple block, whether or not it is wanted, so an error in any block fails the whole
  // file.
  void simpleBlock() {
    advance();
    const std::string name = expectText(T_STRING, {T_STRING});
    const std::vector<Declaration> decls = declarations();
    auto block = std::make_shared<StateCommandBlock>(m_table);
    block->setName(name.c_str());
    for (const Declaration& d : decls) block->addVariable(d.name.c_str(), d.type);
    // A compound search keeps every simple block, since later passes refer to them by name. A
    // simple search keeps just the one with the requested name, and a later block of that name
    // replaces an earlier one.
    if (m_search.compound)
      m_fileBlocks.push_back(block);
    else if (name == m_search.blockName)
      m_foundBlock = block;
    expect(T_OPENBRACE, {T_OPENBRACE});
    while (m_tok >= T_FIRST_COMMAND && m_tok <= T_LAST_COMMAND) command(*block);
    if (m_tok != T_CLOSEBRACE) {
      std::vector<int> expected = {T_CLOSEBRACE};
      for (int t = T_FIRST_COMMAND; t <= T_LAST_COMMAND; ++t) expected.push_back(t);
      syntaxError(expected);
    }
    advance();
  }

  void compoundBlock() {
    advance();
    const std::string name = expectText(T_STRING, {T_STRING});
    declarations();  // a compound's own declarations give it no variables
    expect(T_OPENBRACE, {T_OPENBRACE});
    std::vector<std::pair<std::shared_ptr<StateCommandBlock>, bool>> passes;
    bool afterName = false;
    while (m_tok == T_ADDPASS) {
      advance();
      // Taken while the pass name is still the current token; expectText() moves on to the next
      // token, which may stand on a later line.
      const int line = m_scan.line();
      const std::string pass = expectText(T_STRING, {T_STRING});
      bool active = true;
      afterName = true;
      // The number after a pass name is optional: "addPass glow 0" adds the pass inactive, while
      // "addPass glow" or any nonzero number adds it active.
      if (m_tok == T_FLOAT) {
        active = m_scan.number_value() != 0.0f;
        advance();
        afterName = false;
      }
      // Passes are resolved among the simple blocks collected so far, so a block must stand before
      // the compound that uses it. Where two share a name, the first is taken.
      auto found = std::find_if(m_fileBlocks.begin(), m_fileBlocks.end(),
                                [&](const auto& b) { return b->getName() == pass; });
      if (found == m_fileBlocks.end())
        fail("Error at line " + std::to_string(line) + ": undefined state block '" + pass + "'");
      passes.emplace_back(*found, active);
    }
    if (m_tok != T_CLOSEBRACE) {
      std::vector<int> expected = {T_CLOSEBRACE, T_ADDPASS};
      if (afterName) expected.push_back(T_FLOAT);
      syntaxError(expected);
    }
    advance();
    // A compound that is not wanted is left here only after its syntax and pass names were
    // checked. An empty blockName in a compound search accepts any compound, and the last accepted
    // one is the result.
    if (!m_search.compound || (!m_search.blockName.empty() && name != m_search.blockName)) return;
    auto compound = std::make_unique<CompoundStateBlock>(m_table);
    compound->setName(name.c_str());
    // A pass beyond the block's limit is refused (traced) and the others kept.
    for (auto& [pass, active] : passes) compound->appendStateBlock(pass, active);
    // The list is complete by now, because the grammar places static variables before every block.
    compound->setStaticVariables(staticVariableGet());
    m_foundCompound = std::move(compound);
    // A compound that follows an accepted one can name only simple blocks defined after that one.
    // The passes already appended are not affected.
    m_fileBlocks.clear();
  }

  // Reads one command and adds it to block. Parameters are pushed in the order the function takes
  // them, which for the two combiner commands includes a constant derived from a keyword.
  void command(StateCommandBlock& block) {
    const int tok = m_tok;
    const CommandDef& def = kCommands[tok - T_FIRST_COMMAND];
    advance();
    std::vector<StateParserVariable> params;
    StateFuncID id = def.id;
    StateFunc (*op)(const rndTable&) = def.op;
    auto constant = [&](uint32_t value) {
      StateParserVariable p;
      p.longValue = static_cast<int32_t>(value);
      params.push_back(std::move(p));
    };
    // The keyword after combinerParam selects both the function and the type of value.
    // "combinerParam numCombiners 2" yields the parameters 0x854E and 2, while constColour0 yields
    // 0x852A and a colour.
    if (tok == kCombinerParam) {
      const int form = m_tok;
      if (form == T_NUMCOMBINERS || form == T_COLOURSUMCLAMP) {
        advance();
        id = eSF_IntInt;
        op = OP(eSF_IntInt, combinerParameteri);
        constant(form == T_NUMCOMBINERS ? kNumGeneralCombiners : kColourSumClamp);
        param(form == T_NUMCOMBINERS ? 'u' : 'w', params);
      } else if (form == T_CONSTCOLOUR0 || form == T_CONSTCOLOUR1) {
        advance();
        id = eSF_IntFloatv;
        op = OP(eSF_IntFloatv, combinerParameterfv);
        constant(form == T_CONSTCOLOUR0 ? kConstantColour0 : kConstantColour1);
        param('c', params);
      } else {
        syntaxError({T_NUMCOMBINERS, T_CONSTCOLOUR0, T_CONSTCOLOUR1, T_COLOURSUMCLAMP});
      }
    } else if (tok == kCombinerStageParam) {
      const int form = m_tok;
      if (form != T_CONSTCOLOUR0 && form != T_CONSTCOLOUR1) syntaxError({T_CONSTCOLOUR0, T_CONSTCOLOUR1});
      advance();
      op = OP(eSF_IntIntFloatv, combinerStageParameterfv);
      // The text gives the keyword first and the stage second, but the function takes the stage
      // first, so the constant is pushed between stage and colour.
      param('s', params);
      constant(form == T_CONSTCOLOUR0 ? kConstantColour0 : kConstantColour1);
      param('c', params);
    } else {
      for (const char* k = def.params; *k != 0; ++k) param(*k, params);
    }
    block.addCommand(id, m_table != nullptr && op != nullptr ? op(*m_table) : nullptr, params);
  }

  // Quotes the scanner's current token, so it has to be called before advancing past the number.
  [[noreturn]] void outOfRange() {
    fail("Error at line " + std::to_string(m_scan.line()) + ": the number '" + m_scan.text() + "' is out of range");
  }

  // Reads one parameter of kind into params.
  void param(char kind, std::vector<StateParserVariable>& params) {
    StateParserVariable p;
    if (m_tok == T_VARIABLE) {
      // The kinds 'u' and 'w' convert their literal here, during the parse, which is not possible
      // for a variable whose value comes later.
      if (kind == 'u' || kind == 'w')
        fail("Error at line " + std::to_string(m_scan.line()) + ": variable '" + m_scan.text() +
             "' where a literal is needed");
      // For a variable, name is set and longValue holds its type instead of a value. The kinds 's'
      // and 'i' both count as eStateVarInt.
      p.name = m_scan.text();
      switch (kind) {
        case 'b': p.longValue = eStateVarBool; break;
        case 'c': p.longValue = eStateVarColour; break;
        case 'f': p.longValue = eStateVarFloat; break;
        case 'v': p.longValue = eStateVarVector; break;
        case 't': p.longValue = eStateVarTexture; break;
        default: p.longValue = eStateVarInt; break;
      }
      advance();
      params.push_back(std::move(p));
      return;
    }
    switch (kind) {
      case 'b':
      case 'w':
        if (m_tok != T_BOOL) syntaxError({T_BOOL, T_VARIABLE});
        p.boolValue = static_cast<uint8_t>(m_scan.value());
        if (kind == 'w') p.longValue = p.boolValue;
        advance();
        break;
      case 'f':
      case 'u':
        if (m_tok != T_FLOAT) syntaxError({T_FLOAT, T_VARIABLE});
        p.floatValue = m_scan.number_value();
        if (kind == 'u') {
          // a whole number given as a float: one that no 32-bit integer holds is refused
          if (!(p.floatValue >= -2147483648.0f && p.floatValue < 2147483648.0f)) outOfRange();
          p.longValue = static_cast<int32_t>(p.floatValue);
        } else if (!std::isfinite(p.floatValue)) {
          outOfRange();
        }
        advance();
        break;
      case 'i':
        if (m_tok != T_LONG) syntaxError({T_LONG, T_VARIABLE});
        p.longValue = m_scan.value();
        advance();
        break;
      case 's': {
        if (m_tok != T_STRING) syntaxError({T_STRING, T_VARIABLE});
        // The symbol must already be in the table, from a #define in this file or from an earlier
        // parse; an unknown one fails the parse.
        const StateSymbol* symbol = stateSymbolLookup(m_scan.text().c_str());
        if (symbol == nullptr)
          fail("Error at line " + std::to_string(m_scan.line()) + ": undefined symbol '" + m_scan.text() + "'");
        p.longValue = static_cast<int32_t>(symbol->value);
        advance();
        break;
      }
      case 't': {
        if (m_tok != T_STRING) syntaxError({T_STRING, T_VARIABLE});
        p.texture = TextureRegistry::instance()->find(m_scan.text().c_str(), true, true, false, "def");
        advance();
        break;
      }
      case 'c':
      case 'v': {
        float f[4];
        // Exactly four numbers are needed. A variable can replace the whole group but not a single
        // component, so T_VARIABLE is expected only at the first.
        for (int n = 0; n < 4; ++n) {
          if (m_tok != T_FLOAT) syntaxError(n == 0 ? std::vector<int>{T_FLOAT, T_VARIABLE} : std::vector<int>{T_FLOAT});
          f[n] = m_scan.number_value();
          if (!std::isfinite(f[n])) outOfRange();
          advance();
        }
        (kind == 'c' ? p.colour : p.vector) = vector4{f[0], f[1], f[2], f[3]};
        break;
      }
      default: break;
    }
    params.push_back(std::move(p));
  }

 public:
  std::shared_ptr<StateCommandBlock> m_foundBlock;
  std::unique_ptr<CompoundStateBlock> m_foundCompound;

 private:
  Scanner m_scan;
  std::string m_name;
  const StateParseSearch& m_search;
  rndTable* m_table = nullptr;
  Tok m_tok = T_END;
  // Simple blocks that a compound search has met since the last accepted compound, in file order.
  std::vector<std::shared_ptr<StateCommandBlock>> m_fileBlocks;
};

#undef OP
#undef FN

}  // namespace

// Parses text and fills result. True means the syntax was valid, not that the block was found:
// both pointers may be null. On false, result.error holds the message and both pointers are null.
bool parseStateText(const char* name, const char* text, std::size_t length, const StateParseSearch& search,
                    StateParseResult& result) {
  // Emptied first so that a result object used again shows nothing of an earlier parse.
  result.block.reset();
  result.compound.reset();
  result.error.clear();
  FileBuffer file{text, length, 0};
  bool ok = true;
  {
    Parser parser(file, name, search);
    try {
      parser.run();
      // Moved out only after run() has finished, so blocks found before a later error are
      // destroyed with the parser.
      result.block = std::move(parser.m_foundBlock);
      result.compound = std::move(parser.m_foundCompound);
    } catch (const ParseFailure& failure) {
      result.error = failure.message;
      ok = false;
    }
  }
  std::fflush(stdout);
  // Done after success and failure alike; otherwise the static variables of this file would be
  // added to the compounds of the next.
  s_staticVariables.clear();
  // Passed as an argument to "%s" because the message quotes file text, in which a percent sign
  // would be taken as a format.
  if (!ok) dbTracef("%s", result.error.c_str());
  return ok;
}

bool parseStateFile(const char* path, const StateParseSearch& search, StateParseResult& result) {
  std::vector<char> text;
  FileStream stream;
  // A file that cannot be opened is parsed as an empty text, so the function returns true with no
  // block in the result.
  if (stream.Open(path, SM_Read)) {
    text.resize(stream.GetLen());
    // Shrinks the buffer to the bytes actually read, so the parser does not see the zero filling
    // of a short read.
    text.resize(stream.Read(text.data(), static_cast<unsigned long>(text.size())));
    stream.Close();
  }
  return parseStateText(path, text.data(), text.size(), search, result);
}

// Returns a pointer into the vector, valid only until a symbol is added or the table is cleared.
// Callers use it at once and do not keep it.
StateSymbol* stateSymbolLookup(const char* name) {
  for (StateSymbol& s : g_symbolTable)
    if (s.name == name) return &s;
  return nullptr;
}

// A new symbol starts at 0 until the caller sets its value. Adding it may move the whole table, so
// pointers from earlier lookups must not be used afterwards.
StateSymbol* stateSymbolLookupCreate(const char* name) {
  if (StateSymbol* s = stateSymbolLookup(name)) return s;
  g_symbolTable.push_back({name, 0});
  return &g_symbolTable.back();
}

void stateParserShutdown() { g_symbolTable.clear(); }

void staticVariableCreate(const char* name) { s_staticVariables.insert(name); }

// Returns one shared list that every call rebuilds, so a caller that needs the names later must
// copy them. After parseStateText has returned, the set is empty and so is a newly fetched list.
const std::vector<std::string>& staticVariableGet() {
  static std::vector<std::string> s_list;
  s_list.assign(s_staticVariables.begin(), s_staticVariables.end());
  return s_list;
}
