/*
 * Turns render state names into parsed, cached blocks and gives each pass an inverse that puts
 * neutral state back. attachGL turns the table's units and capabilities into an ordered folder
 * list, buildFilename searches that list for a name, and findCompoundStateBlock parses the
 * resulting file once and keeps the block under its path. startup must run before s_instance is
 * used, and attachGL before a name can resolve to a shader folder. Blocks from
 * findCompoundStateBlock belong to the cache and die in shutdown, while those from loadStateBlock
 * are shared with the caller.
 */
#include "render/stateblockmanager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "core/debug.h"
#include "core/dictionary.h"
#include "core/filepath.h"
#include "base/cmdline.h"
#include "render/programmanager.h"
#include "render/rndtable.h"

StateBlockManager* StateBlockManager::s_instance = nullptr;

namespace {

// Ends each row's capability list. The loop in attachGL stops only here, and the zeros that fill
// the rest of the array do not count as an end.
constexpr uint32_t kCapEnd = 0x0FFFFFFF;

// Shader folders, best first: the folder (and command-line option) name, the texture units
// and the capabilities it needs.
struct ShaderDirectory {
  const char* name;
  unsigned int minUnits;
  // Room for four capabilities and the end marker.
  uint32_t caps[5];
};

// Row order is search order. With 2 units and only registerCombinerCap and vertexProgramCap,
// attachGL keeps nv_reg_combiners_vp and then nv_reg_combiners, so a file in the first hides its
// namesake in the second.
const ShaderDirectory kShaderDirectories[] = {
    {"fragment_program", 4, {combineTextureCap, dot3TextureCap, fragmentProgramCap, kCapEnd}},
    {"nv_reg_combiners2", 4, {registerCombiner2Cap, kCapEnd}},
    {"nv_reg_combiners_vp", 2, {registerCombinerCap, vertexProgramCap, kCapEnd}},
    {"nv_reg_combiners", 2, {registerCombinerCap, kCapEnd}},
    {"env_combine3_vp", 3, {combineTextureCap, dot3TextureCap, vertexProgramCap, kCapEnd}},
    {"ATI_combine3", 3, {combineTextureCap, combine3TextureCap, dot3TextureCap, kCapEnd}},
    {"env_combine4", 4, {combineTextureCap, dot3TextureCap, kCapEnd}},
    {"env_combine3", 3, {combineTextureCap, dot3TextureCap, kCapEnd}},
    {"env_crossbar2", 2, {combineTextureCap, crossbarTextureCap, dot3TextureCap, kCapEnd}},
    {"env_combine2", 2, {combineTextureCap, dot3TextureCap, kCapEnd}},
};

constexpr std::size_t kPathLimit = 1023;

// memcpy stores into the raw argument bytes without alignment or aliasing trouble.
void putU32(unsigned char* at, uint32_t v) { std::memcpy(at, &v, 4); }
void putF32(unsigned char* at, float v) { std::memcpy(at, &v, 4); }

}  // namespace

struct StateBlockManager::Data {
  rndTable* table = nullptr;
  std::vector<std::string> directories;
  // Owns the compound blocks, keyed by file path rather than by state name.
  std::unordered_map<std::string, std::unique_ptr<CompoundStateBlock>> cache;
  Dictionary keys{false};
};

StateBlockManager::StateBlockManager() : m_data(std::make_unique<Data>()) {}
StateBlockManager::~StateBlockManager() = default;

// A repeated call keeps the existing manager and reads the symbol file again. The result of that
// read is ignored, so only a failed allocation gives false.
bool StateBlockManager::startup() {
  if (s_instance == nullptr) {
    s_instance = new (std::nothrow) StateBlockManager();
    if (s_instance == nullptr) return false;
  }
  // Read only for the symbol definitions its file declares.
  s_instance->loadStateBlock("symbol");
  return true;
}

bool StateBlockManager::shutdown() {
  stateParserShutdown();
  if (s_instance != nullptr) {
    // Blocks are destroyed while s_instance is still set, so code reached from their destructors
    // can still find the manager.
    s_instance->m_data->cache.clear();
    delete s_instance;
    s_instance = nullptr;
  }
  return true;
}

// Rebuilds the list from nothing on each call. A null table leaves it empty, and names then
// resolve straight under data:shaders/.
void StateBlockManager::attachGL(rndTable* table) {
  m_data->table = table;
  m_data->directories.clear();
  if (table == nullptr) return;
  const unsigned int units = table->getNumTextureUnits();
  std::string trace = "Loading shaders from:";
  for (const ShaderDirectory& row : kShaderDirectories) {
    bool usable = units >= row.minUnits;
    for (const uint32_t* cap = row.caps; usable && *cap != kCapEnd; ++cap)
      usable = table->canUse(static_cast<BooleanCap>(*cap), false);
    int option = 0;
    // Only an option that is present with value 0 switches a folder off; an absent option leaves
    // it usable.
    if (usable && CmdLine::Get(row.name, option) && option == 0) usable = false;
    if (!usable) continue;
    m_data->directories.emplace_back(row.name);
    trace += "\n";
    trace += row.name;
  }
  dbTracef("%s", trace.c_str());
}

rndTable* StateBlockManager::getGL() const { return m_data->table; }

const std::vector<std::string>& StateBlockManager::getDirectories() const { return m_data->directories; }

// An explicit path is returned as it is, unchecked. Otherwise the first folder holding the file
// wins, and the fallback path is returned whether or not it exists, leaving the failure to the
// parser.
std::string StateBlockManager::buildFilename(const char* name, const char* path) const {
  if (path != nullptr) return path;
  for (const std::string& dir : m_data->directories) {
    // 17 is the fixed text: 13 for "data:shaders/", 1 for the slash and 3 for ".st". Candidates of
    // 1023 characters or more are passed over.
    if (dir.size() + std::strlen(name) + 17 >= kPathLimit) continue;
    std::string candidate = "data:shaders/" + dir + "/" + name + ".st";
    if (FilePath::FileExists(candidate.c_str())) return candidate;
  }
  return std::string("data:shaders/") + name + ".st";
}

// Failures are not cached, so a missing or bad file is parsed again at the next request.
CompoundStateBlock* StateBlockManager::findCompoundStateBlock(const char* name, const char* path) {
  const std::string file = buildFilename(name, path);
  auto cached = m_data->cache.find(file);
  if (cached != m_data->cache.end()) return cached->second.get();
  StateParseResult result;
  if (!parseStateFile(file.c_str(), StateParseSearch{name, true}, result) || !result.compound) return nullptr;
  CompoundStateBlock* block = result.compound.get();
  // Inverses are appended in pass order, so inverse i belongs to pass i. ownBlocks is used because
  // getBlock may answer from the override block.
  for (const auto& pass : block->ownBlocks()) block->appendInverseBlock(createInverseBlock(*pass));
  // Moving the owner does not move the block, so the pointer taken above stays valid.
  m_data->cache.emplace(file, std::move(result.compound));
  return block;
}

// Parses anew at each call, bypassing both the cache and the folder list.
std::shared_ptr<StateCommandBlock> StateBlockManager::loadStateBlock(const char* name, const char* path) {
  char file[FILEPATH_SIZE] = {};
  if (path != nullptr) {
    std::snprintf(file, sizeof file, "%s", path);
  } else if (!FilePath::MakePath(file, "data", "shaders", name, "st")) {
    return nullptr;
  }
  StateParseResult result;
  if (!parseStateFile(file, StateParseSearch{name, false}, result)) return nullptr;
  return result.block;
}

uint32_t StateBlockManager::getVariableKey(const char* name) {
  return static_cast<uint32_t>(m_data->keys.GetKey(name));
}

void StateBlockManager::resetVariables() {
  // Reaches only passes of cached compound blocks; blocks from loadStateBlock are not touched.
  for (auto& [path, block] : m_data->cache)
    for (const auto& pass : block->ownBlocks()) pass->resetVariables();
}

bool stateBlockResetVariables() {
  if (StateBlockManager* manager = StateBlockManager::i()) manager->resetVariables();
  return true;
}

// Works in three steps: neutral copies in reverse order, unit selections put back, then binds and
// program selections dropped. Commands are recognised by comparing their function with the table's
// entries, so one without a matching case keeps its own arguments.
std::shared_ptr<StateCommandBlock> StateBlockManager::createInverseBlock(const StateCommandBlock& pass) const {
  rndTable* t = pass.getTable();
  auto inverse = std::make_shared<StateCommandBlock>(t);
  inverse->setName(("!" + pass.getName()).c_str());
  const auto& source = pass.getCommands();
  // The null test keeps an unset table entry from matching a command that has no function.
  auto is = [](const StateCommand& c, StateFunc f) { return f != nullptr && c.function == f; };
  const StateFunc unitSelect = t != nullptr ? toStateFunc<eSF_Int>(t->setTextureUnit) : nullptr;
  auto copyOf = [](const StateCommand& c) {
    auto out = std::make_unique<StateCommand>();
    out->id = c.id;
    out->function = c.function;
    std::memcpy(out->args, c.args, sizeof out->args);
    return out;
  };

  // Neutral values for each state change, last change first.
  std::vector<std::unique_ptr<StateCommand>> out;
  for (auto it = source.rbegin(); it != source.rend(); ++it) {
    const StateCommand& c = **it;
    // Held back for the second step, since plain reversal would put a selection after the commands
    // that depend on it.
    if (is(c, unitSelect)) continue;
    auto n = copyOf(c);
    if (t != nullptr) {
      unsigned char* a = n->args;
      // Clears all the argument bytes, then writes the given values four bytes apart from the
      // start, so whatever is not listed becomes 0.
      auto neutral = [&](std::initializer_list<uint32_t> ints) {
        std::memset(a, 0, StateCommand::kArgBytes);
        unsigned char* p = a;
        for (uint32_t v : ints) putU32(p, v), p += 4;
      };
      if (is(c, toStateFunc<eSF_Colour>(t->setVertexColour))) {
        for (int k = 0; k < 4; ++k) putF32(a + 4 * k, 1.0f);
      } else if (is(c, toStateFunc<eSF_IntBool>(t->setCap))) {
        uint32_t cap;
        std::memcpy(&cap, c.args, 4);
        // Keeps which capability is meant; the cleared bytes after it turn it off.
        neutral({cap});
      } else if (is(c, toStateFunc<eSF_Bool>(t->setDepthWrite))) {
        a[0] = 1;
      } else if (is(c, toStateFunc<eSF_Bool4>(t->setColourWrite))) {
        std::memset(a, 1, 4);
      } else if (is(c, toStateFunc<eSF_Compare>(t->setDepthFunc))) {
        neutral({lessEqualFunc});
      } else if (is(c, toStateFunc<eSF_Int>(t->setSrcBlend)) || is(c, toStateFunc<eSF_Int>(t->setDestBlend))) {
        neutral({noneBlend});
      } else if (is(c, toStateFunc<eSF_Compare>(t->setAlphaFunc))) {
        neutral({greaterFunc});
      } else if (is(c, toStateFunc<eSF_Float>(t->setAlphaRef))) {
        neutral({});
      } else if (is(c, toStateFunc<eSF_Int>(t->setPolyFill))) {
        neutral({solidFill});
      } else if (is(c, toStateFunc<eSF_Int>(t->setCullMode))) {
        neutral({backCull});
      } else if (is(c, toStateFunc<eSF_Float>(t->setLineWidth)) || is(c, toStateFunc<eSF_Float>(t->setPointSize))) {
        neutral({});
        putF32(a, 1.0f);
      } else if (is(c, toStateFunc<eSF_FloatFloat>(t->setPolygonOffset))) {
        neutral({});
      } else if (is(c, toStateFunc<eSF_Int>(t->setStencilMask))) {
        neutral({0xFFFFFFFFu});
      } else if (is(c, toStateFunc<eSF_StencilFunc>(t->setStencilFunc))) {
        neutral({alwaysFunc, 0, 0});
      } else if (is(c, toStateFunc<eSF_StencilOp>(t->setStencilOp))) {
        neutral({keepOp, keepOp, keepOp});
      } else if (is(c, toStateFunc<eSF_Int>(t->setTextureUnitMode))) {
        neutral({modulateMode});
      } else if (is(c, toStateFunc<eSF_Filter>(t->setTextureFilter))) {
        neutral({linearFilter, linearFilter});
      } else if (is(c, toStateFunc<eSF_Wrap>(t->setTextureWrap))) {
        neutral({clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap});
      }
    }
    out.push_back(std::move(n));
  }

  // Unit selections back in: each group of the source runs in reverse order, led by a copy of
  // its own selection.
  for (std::size_t j = 0; j < source.size(); ++j) {
    if (!is(*source[j], unitSelect)) continue;
    std::size_t k = 0;
    for (std::size_t m = j + 1; m < source.size() && !is(*source[m], unitSelect); ++m) ++k;
    // Behind the insertion point must lie the group's own k commands and the j source commands
    // before it, earlier selections included. For U0 A B U1 C, out starts as C B A; U0 goes to
    // 3-2-0=1, giving C U0 B A, and U1 to 4-1-3=0, giving U1 C U0 B A.
    const long at = static_cast<long>(out.size()) - static_cast<long>(k) - static_cast<long>(j);
    const auto pos = static_cast<std::size_t>(std::clamp(at, 0L, static_cast<long>(out.size())));
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(pos), copyOf(*source[j]));
  }

  // Texture binds and program selections have no inverse.
  const StateFunc vp = toStateFunc<eSF_VertexProgram>(&VertexProgramManager::setVertexProgram);
  const StateFunc fp = toStateFunc<eSF_FragmentProgram>(&FragmentProgramManager::setFragmentProgram);
  // Dropping comes last because the positions above count every source command; removing binds
  // earlier would shift the selections.
  for (auto& c : out) {
    const bool drop = is(*c, vp) || is(*c, fp) ||
                      (t != nullptr && (is(*c, toStateFunc<eSF_Texture>(t->bindTexture)) ||
                                        is(*c, toStateFunc<eSF_TextureUnit>(t->bindTextureToTextureUnit))));
    if (!drop) inverse->appendCommand(std::move(c));
  }
  return inverse;
}
