/*
 * Keeps render state changes as packed commands that can be replayed and patched. A command holds
 * an operation and its argument bytes, laid out by kLayouts, and executeCommand unpacks them in
 * the same order to call the operation. Named arguments become variables whose bindings are
 * addresses inside commands, so writing a variable changes what the next execution passes. A
 * compound block merges the variables of its passes by name, and an instance holds one object's
 * values in the same variable order. Since bindings are raw addresses, commands must stay in place
 * for as long as a variable refers to them.
 */
#include "render/stateblock.h"

#include <cstring>
#include <type_traits>

#include "core/debug.h"
#include "core/math/matrix.h"
#include "core/strings.h"
#include "render/stateblockmanager.h"
#include "render/texture.h"
#include "render/upcalls.h"

namespace {

// What each layout stores, in order: i integer (4 bytes), f float (4), b byte, c colour and
// v vector (16), m matrix (64), t texture pointer.
constexpr const char* kLayouts[eSF_Count] = {
    "i",    "i",   "i",  "i",    "ii", "ii",   "ii", "iii", "iiv",  "iii", "iii", "iii", "iiii", "iiiiii", "iiiiiiibbb",
    "ib",   "ic",  "iif", "ic",  "iic", "c",   "b",  "bbbb", "f",   "ff",  "t",   "ibv", "m",   "it"};

// Must agree with what ArgReader consumes for the same letter, or every later argument is read
// from the wrong place. Integers and floats take the default of 4.
std::size_t slotSize(char kind) {
  switch (kind) {
    case 'b': return 1;
    case 'c':
    case 'v': return 16;
    case 'm': return 64;
    case 't': return sizeof(Texture*);
    default: return 4;
  }
}

// Reads the arguments of a command in order.
class ArgReader {
 public:
  // Borrows the bytes and knows no end, so the caller must read exactly the kinds its layout
  // lists, in that order.
  explicit ArgReader(const unsigned char* args) : m_p(args) {}
  unsigned int i() { return take<unsigned int>(); }
  float f() { return take<float>(); }
  bool b() { return *m_p++ != 0; }
  // Copies each component by itself, so the four need not be adjacent in vector4.
  vector4 v() {
    vector4 out;
    std::memcpy(&out.x, m_p, 4);
    std::memcpy(&out.y, m_p + 4, 4);
    std::memcpy(&out.z, m_p + 8, 4);
    std::memcpy(&out.w, m_p + 12, 4);
    m_p += 16;
    return out;
  }
  Texture* t() { return take<Texture*>(); }
  // Hands out a pointer into the command's own bytes, without alignment; copy from it instead of
  // casting it.
  const unsigned char* raw(std::size_t n) {
    const unsigned char* at = m_p;
    m_p += n;
    return at;
  }

 private:
  // Slots are packed without padding and may be unaligned: "ibv" puts its vector at byte 5, and
  // "it" its pointer at byte 4. Copying the bytes is valid at any address.
  template <class T>
  T take() {
    T out;
    std::memcpy(&out, m_p, sizeof out);
    m_p += sizeof out;
    return out;
  }
  const unsigned char* m_p;
};

// Turns the stored general pointer back into the signature belonging to Id. The call is defined
// only if the function had that signature when it was stored, so a command's id and function must
// match.
template <StateFuncID Id>
typename StateFuncSig<Id>::type op(const StateCommand* c) {
  return reinterpret_cast<typename StateFuncSig<Id>::type>(c->function);
}


}  // namespace

// Packs the parameters one after another: "iiv" goes to offsets 0, 4 and 8 and fills 24 bytes. The
// layout, not the parameter, decides which field is copied. Each parameter also learns the address
// of its slot, which addCommand needs for its variables.
StateCommand::StateCommand(StateCommandBlock* owner, StateFuncID funcId, StateFunc op,
                           std::vector<StateParserVariable>& params)
    : block(owner), id(funcId), function(op) {
  dbAssert(funcId < eSF_Count);
  const char* layout = kLayouts[funcId];
  dbAssert(std::strlen(layout) == params.size());
  std::size_t at = 0;
  for (std::size_t n = 0; n < params.size(); ++n) {
    StateParserVariable& p = params[n];
    const char kind = layout[n];
    const std::size_t size = slotSize(kind);
    dbAssert(at + size <= sizeof args);
    unsigned char* slot = args + at;
    switch (kind) {
      case 'i': std::memcpy(slot, &p.longValue, 4); break;
      case 'f': std::memcpy(slot, &p.floatValue, 4); break;
      case 'b': *slot = p.boolValue; break;
      case 'c': std::memcpy(slot, &p.colour.x, 16); break;
      case 'v': std::memcpy(slot, &p.vector.x, 16); break;
      case 'm': std::memcpy(slot, p.matrix, 64); break;
      case 't': std::memcpy(slot, &p.texture, sizeof(Texture*)); break;
    }
    // This address lies inside the command object, so the command must not be moved or copied once
    // a variable is bound to it.
    p.binding = slot;
    at += size;
  }
}

void executeCommand(rndTable*, const StateCommand* c) {
  if (c == nullptr || c->id >= eSF_Count) return;
  ArgReader a(c->args);
  // Texture layouts bind through the texture and never call their operation.
  if (c->id == eSF_Texture) {
    // A null texture leaves the current binding untouched.
    if (Texture* t = a.t()) t->bind();
    return;
  }
  if (c->id == eSF_TextureUnit) {
    const int unit = static_cast<int>(a.i());
    if (Texture* t = a.t()) t->bind(unit);
    return;
  }
  // Tested only after the texture layouts, which have returned by now and may carry no function.
  if (c->function == nullptr) return;
  switch (c->id) {
    case eSF_Int: op<eSF_Int>(c)(a.i()); break;
    case eSF_VertexProgram: op<eSF_VertexProgram>(c)(a.i()); break;
    case eSF_FragmentProgram: op<eSF_FragmentProgram>(c)(a.i()); break;
    case eSF_Compare: op<eSF_Compare>(c)(static_cast<ComparisonFunc>(a.i())); break;
    // C++ does not fix the order in which call arguments are evaluated, so at most one read may
    // stand inside a call. The earlier ones go into variables first, here and in the cases below.
    case eSF_IntInt: {
      const unsigned int x = a.i();
      op<eSF_IntInt>(c)(x, a.i());
      break;
    }
    case eSF_IntTexgen: {
      const unsigned int x = a.i();
      op<eSF_IntTexgen>(c)(x, static_cast<TexgenMode>(a.i()));
      break;
    }
    case eSF_Filter: {
      const auto x = static_cast<TextureFilter>(a.i());
      op<eSF_Filter>(c)(x, static_cast<TextureFilter>(a.i()));
      break;
    }
    case eSF_IntIntInt: {
      // Declarators in one declaration are evaluated from left to right, so x is read before y.
      const unsigned int x = a.i(), y = a.i();
      op<eSF_IntIntInt>(c)(x, y, a.i());
      break;
    }
    case eSF_ProgramVar: {
      const auto kind = static_cast<eProgramType>(a.i());
      const unsigned int index = a.i();
      const vector4 v = a.v();
      op<eSF_ProgramVar>(c)(kind, index, v);
      break;
    }
    case eSF_StencilFunc: {
      const auto f = static_cast<ComparisonFunc>(a.i());
      const unsigned int ref = a.i();
      op<eSF_StencilFunc>(c)(f, ref, a.i());
      break;
    }
    case eSF_StencilOp: {
      const auto x = static_cast<StencilOp>(a.i()), y = static_cast<StencilOp>(a.i());
      op<eSF_StencilOp>(c)(x, y, static_cast<StencilOp>(a.i()));
      break;
    }
    case eSF_Wrap: {
      const auto x = static_cast<TextureWrap>(a.i()), y = static_cast<TextureWrap>(a.i());
      op<eSF_Wrap>(c)(x, y, static_cast<TextureWrap>(a.i()));
      break;
    }
    case eSF_Int4: {
      unsigned int v[4];
      for (unsigned int& x : v) x = a.i();
      op<eSF_Int4>(c)(v[0], v[1], v[2], v[3]);
      break;
    }
    case eSF_Int6: {
      unsigned int v[6];
      for (unsigned int& x : v) x = a.i();
      op<eSF_Int6>(c)(v[0], v[1], v[2], v[3], v[4], v[5]);
      break;
    }
    case eSF_CombinerOutput: {
      // Seven integers and then three single bytes, 31 bytes in all.
      unsigned int v[7];
      for (unsigned int& x : v) x = a.i();
      const bool b0 = a.b(), b1 = a.b(), b2 = a.b();
      op<eSF_CombinerOutput>(c)(v[0], v[1], v[2], v[3], v[4], v[5], v[6], b0, b1, b2);
      break;
    }
    case eSF_IntBool: {
      const unsigned int x = a.i();
      op<eSF_IntBool>(c)(x, a.b());
      break;
    }
    case eSF_IntColour: {
      const unsigned int x = a.i();
      const vector4 v = a.v();
      op<eSF_IntColour>(c)(x, v);
      break;
    }
    case eSF_IntIntFloat: {
      const unsigned int x = a.i(), y = a.i();
      op<eSF_IntIntFloat>(c)(x, y, a.f());
      break;
    }
    case eSF_IntFloatv: {
      const unsigned int x = a.i();
      const vector4 v = a.v();
      // The operation gets the address of a local copy, which is valid only during the call.
      op<eSF_IntFloatv>(c)(x, &v.x);
      break;
    }
    case eSF_IntIntFloatv: {
      const unsigned int x = a.i(), y = a.i();
      const vector4 v = a.v();
      op<eSF_IntIntFloatv>(c)(x, y, &v.x);
      break;
    }
    case eSF_Colour: {
      const vector4 v = a.v();
      op<eSF_Colour>(c)(v);
      break;
    }
    case eSF_Bool: op<eSF_Bool>(c)(a.b()); break;
    case eSF_Bool4: {
      const bool r = a.b(), g = a.b(), b = a.b();
      op<eSF_Bool4>(c)(r, g, b, a.b());
      break;
    }
    case eSF_Float: op<eSF_Float>(c)(a.f()); break;
    case eSF_FloatFloat: {
      const float x = a.f();
      op<eSF_FloatFloat>(c)(x, a.f());
      break;
    }
    case eSF_TexgenPlane: {
      const unsigned int coord = a.i();
      const bool eye = a.b();
      const vector4 v = a.v();
      op<eSF_TexgenPlane>(c)(coord, eye, v);
      break;
    }
    case eSF_Matrix: {
      // The raw copy below is valid only while the matrix is exactly the 64 bytes of its slot and
      // has no copy logic of its own.
      static_assert(sizeof(matrix4) == 64 && std::is_trivially_copyable_v<matrix4>);
      matrix4 m;
      std::memcpy(m.m, a.raw(64), 64);
      op<eSF_Matrix>(c)(m);
      break;
    }
    default: break;
  }
}

// Patches every bound slot and executes nothing. The data must hold at least the size listed for
// the variable's type; nothing here compares types.
void StateVariable::write(const void* data) const {
  const uint32_t size = stateVarSize[type];
  for (const CommandData& b : bindings) std::memcpy(b.address, data, size);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Without a manager the key is 0, and it stays 0 until the name is set again.
uint32_t keyOf(const char* name) {
  StateBlockManager* manager = StateBlockManager::i();
  return manager != nullptr ? manager->getVariableKey(name) : 0;
}

// Returns the first match, still owned by the list. The pointer survives growth of the list,
// because the elements are held through unique_ptr.
template <class List>
StateVariable* findByName(const List& variables, const char* name) {
  for (const auto& v : variables)
    if (strimatch(v->name.c_str(), name)) return v.get();
  return nullptr;
}

std::unique_ptr<StateVariable> makeVariable(const char* name, StateVarType type, uint32_t key) {
  auto v = std::make_unique<StateVariable>();
  v->type = type;
  v->name = name;
  v->key = key;
  return v;
}

}  // namespace

StateCommandBlock::~StateCommandBlock() = default;

// The command is built first because its constructor fills in the binding of each parameter. A
// variable name used twice gives one variable with two bindings, so a single write reaches both
// slots.
void StateCommandBlock::addCommand(StateFuncID id, StateFunc function, std::vector<StateParserVariable>& params) {
  auto command = std::make_unique<StateCommand>(this, id, function, params);
  for (const StateParserVariable& p : params) {
    if (!p.isVariable()) continue;
    StateVariable* v = findVariable(p.name.c_str());
    if (v == nullptr) {
      // For a named parameter longValue carries the variable's type. The first use of a name
      // settles the type; later uses only add bindings.
      const auto type = static_cast<StateVarType>(p.longValue);
      dbAssert(type >= 0 && type < eStateVarCount);
      m_variables.push_back(makeVariable(p.name.c_str(), type, keyOf(p.name.c_str())));
      v = m_variables.back().get();
    }
    v->bindings.push_back({command.get(), p.binding});
  }
  // Empties the caller's list, ready for the next command.
  params.clear();
  // Moving the unique_ptr leaves the command where it is, so the bindings made above remain valid.
  m_commands.push_back(std::move(command));
}

// Takes ownership of a finished command without linking any variable to it.
void StateCommandBlock::appendCommand(std::unique_ptr<StateCommand> command) { m_commands.push_back(std::move(command)); }

// The variable has no bindings yet, so writing it has no effect until addCommand uses its name.
// Duplicates are not looked for, and findVariable would return the earlier one.
void StateCommandBlock::addVariable(const char* name, StateVarType type) {
  m_variables.push_back(makeVariable(name, type, keyOf(name)));
}

StateVariable* StateCommandBlock::findVariable(const char* name) const { return findByName(m_variables, name); }

// Runs the commands in the order they were added; a null filter lets all of them through.
void StateCommandBlock::execute(const ExecuteFilter* filter) const {
  for (const auto& c : m_commands)
    if (filter == nullptr || filter->TestCommand(*c)) executeCommand(m_table, c.get());
}

// Replaces the textures held in variable slots by the white one, so that the block no longer
// refers to them. Empty slots stay empty, because executeCommand takes null to mean that nothing
// is bound.
void StateCommandBlock::resetVariables() {
  // The generated white texture (RenderUpCalls.whiteTexture); without it nothing changes.
  Texture* white = renderUpCalls().whiteTexture();
  if (white == nullptr) return;
  for (const auto& v : m_variables) {
    if (v->type != eStateVarTexture) continue;
    for (const StateVariable::CommandData& b : v->bindings) {
      Texture* held;
      // The slot may be unaligned, so the pointer is copied out and back as bytes.
      std::memcpy(&held, b.address, sizeof held);
      if (held != nullptr) std::memcpy(b.address, &white, sizeof white);
    }
  }
}

void StateCommandBlock::setName(const char* name) {
  m_name = name;
  m_key = keyOf(name);
}

// ---------------------------------------------------------------------------------------------

CompoundStateBlock::~CompoundStateBlock() = default;

// Pass n owns bit n of the active mask, so an active third pass sets bit 2, value 4. Variables and
// bindings are copied now: whatever is added to the pass afterwards is unknown here, so a pass
// should be complete before it is appended.
bool CompoundStateBlock::appendStateBlock(std::shared_ptr<StateCommandBlock> pass, bool active) {
  const auto n = static_cast<uint32_t>(m_blocks.size());
  if (n >= kMaxPasses) {
    dbTracef("State block '%s': a pass beyond the %u allowed is refused", m_name.c_str(), kMaxPasses);
    return false;
  }
  if (active)
    m_activeMask |= 1u << n;
  else
    m_activeMask &= ~(1u << n);
  for (const auto& pv : pass->getVariables()) {
    StateVariable* v = findByName(m_variables, pv->name.c_str());
    if (v == nullptr) {
      m_variables.push_back(makeVariable(pv->name.c_str(), pv->type, pv->key));
      v = m_variables.back().get();
    }
    // The bindings point into the pass's commands, which the shared pointer stored below keeps
    // alive. A pass shared by two compound blocks also shares its argument bytes, so a write
    // through one shows in the other.
    v->bindings.insert(v->bindings.end(), pv->bindings.begin(), pv->bindings.end());
  }
  m_blocks.push_back(std::move(pass));
  return true;
}

// The position found is the index that setVariable and the entries of a StateVariableInstance use;
// -1 means there is no such name.
int CompoundStateBlock::findVariableIndex(const char* name) const {
  for (std::size_t i = 0; i < m_variables.size(); ++i)
    if (strimatch(m_variables[i]->name.c_str(), name)) return static_cast<int>(i);
  return -1;
}

bool CompoundStateBlock::setVariable(int index, const void* data) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_variables.size()) return false;
  m_variables[static_cast<std::size_t>(index)]->write(data);
  return true;
}

// Stops at the first index out of range, with the entries before it already written. Nothing is
// executed.
bool CompoundStateBlock::setVariables(const StateVariableInstance& instance) {
  for (uint32_t e = 0; e < instance.getCount(); ++e) {
    const StateVariableInstance::Var& var = instance.getVar(e);
    if (var.index >= m_variables.size()) {
      dbTracef("State block '%s': variable index %u beyond its %zu variables is refused", m_name.c_str(), var.index,
               m_variables.size());
      return false;
    }
    m_variables[var.index]->write(var.value);
  }
  return true;
}

// Writes the values and runs each command they touch at once, whereas writeVariables leaves them
// for the next execution.
void CompoundStateBlock::executeVariables(const StateVariableInstance& instance, const ExecuteVarFilter* filter) {
  applyVariables(instance, filter, true);
}

void CompoundStateBlock::writeVariables(const StateVariableInstance& instance, const ExecuteVarFilter* filter) {
  applyVariables(instance, filter, false);
}

// The filter is asked twice, first about the variable and then about each bound command; a command
// it rejects keeps its old argument. When executing, a command bound to two variables runs once
// for each, the first time still with the old value of the second.
void CompoundStateBlock::applyVariables(const StateVariableInstance& instance, const ExecuteVarFilter* filter,
                                        bool execute) {
  for (uint32_t e = 0; e < instance.getCount(); ++e) {
    const StateVariableInstance::Var& var = instance.getVar(e);
    if (filter != nullptr && !filter->TestVariable(var)) continue;
    // An index out of range is passed over and the rest still apply, unlike in setVariables, which
    // gives up.
    if (var.index >= m_variables.size()) continue;
    const StateVariable& v = *m_variables[var.index];
    const uint32_t size = stateVarSize[v.type];
    for (const StateVariable::CommandData& b : v.bindings) {
      if (filter != nullptr && !filter->TestCommand(*b.command)) continue;
      std::memcpy(b.address, var.value, size);
      if (execute) executeCommand(m_table, b.command);
    }
  }
}

// While the manager has an override block, every compound block answers questions about its passes
// with that block's. Lookups of variables and static variables do not come through here and stay
// with the block itself.
const CompoundStateBlock* CompoundStateBlock::answering() const {
  StateBlockManager* manager = StateBlockManager::i();
  CompoundStateBlock* over = manager != nullptr ? manager->getOverrideBlock() : nullptr;
  return over != nullptr ? over : this;
}

uint32_t CompoundStateBlock::getNumBlocks() const { return static_cast<uint32_t>(answering()->m_blocks.size()); }

// Checks the index against the same block that getNumBlocks counts, and gives null beyond its end.
std::shared_ptr<StateCommandBlock> CompoundStateBlock::getBlock(uint32_t i) const {
  const auto& blocks = answering()->m_blocks;
  return i < blocks.size() ? blocks[i] : nullptr;
}

// The inverse passes have their own list and length, so an index valid for getBlock can give null
// here.
std::shared_ptr<StateCommandBlock> CompoundStateBlock::getInvBlock(uint32_t i) const {
  const auto& blocks = answering()->m_invBlocks;
  return i < blocks.size() ? blocks[i] : nullptr;
}

// An index out of range gives an empty string, so the result is never null.
const char* CompoundStateBlock::getStaticVariable(uint32_t i) const {
  return i < m_staticVariables.size() ? m_staticVariables[i].c_str() : "";
}

bool CompoundStateBlock::findStaticVariable(const char* name, uint32_t& index) const {
  for (uint32_t i = 0; i < m_staticVariables.size(); ++i) {
    if (strimatch(m_staticVariables[i].c_str(), name)) {
      index = i;
      return true;
    }
  }
  // A failed search sets index to the number of static variables, one past the last, for which
  // getStaticVariable gives an empty string.
  index = static_cast<uint32_t>(m_staticVariables.size());
  return false;
}

void CompoundStateBlock::setName(const char* name) {
  m_name = name;
  m_key = keyOf(name);
}

// ---------------------------------------------------------------------------------------------

CompoundStateBlockInstance::CompoundStateBlockInstance(CompoundStateBlock* block)
    : m_block(block), m_activeMask(block->getActiveMask()) {
  m_vars = new StateVariableInstance();
  if (m_vars == nullptr) return;
  // Adding them in the block's own order makes an index mean the same variable in both. Variables
  // the block gains later are not in this store.
  for (const auto& v : block->getVariables()) m_vars->addVariable(v->name.c_str(), v->type);
  // A store that could not take every variable would misplace values: no binding then.
  if (m_vars->overflowed()) {
    dbTracef("State block '%s' has more variables than an object can hold and cannot be bound",
             block->getName().c_str());
    // A null store marks an instance that cannot be bound, so users of m_vars have to test it.
    delete m_vars;
    m_vars = nullptr;
  }
}

CompoundStateBlockInstance::CompoundStateBlockInstance(const CompoundStateBlockInstance& other)
    : m_block(other.m_block), m_activeMask(other.m_activeMask) {
  // Each copy owns its values while the block is shared, so changing one object's variables leaves
  // the other's alone. A source without a store gives a copy without one.
  if (other.m_vars != nullptr) m_vars = new StateVariableInstance(*other.m_vars);
}

// Deletes only the store it owns; the block is borrowed and merely let go.
CompoundStateBlockInstance::~CompoundStateBlockInstance() {
  if (m_vars != nullptr) {
    m_vars->clear();
    delete m_vars;
  }
  m_block = nullptr;
}
