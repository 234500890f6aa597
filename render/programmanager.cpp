/*
 * Loads vertex and fragment program texts from the data folder, hands them to the driver through
 * the rendering table and binds them later by id. A manager exists between its startup and
 * shutdown; initialize needs it, stores the table in it and fills the program slots. Creating a
 * fragment program fetches that table through getTable, so the table must be stored first. The
 * slots live outside the managers and are cleared by shutdown.
 */
#include "render/programmanager.h"

#include <array>
#include <vector>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_stream.h"
#include "base/cmdline.h"
#include "render/rndtable.h"

namespace {

// Indexed by fragment program id and used as file names: slot 5 is read from badge.fp. The order
// must follow the ids. Slot 0 has no program, and initialize makes the last one outside its loop.
const char* const kFragmentNames[eFP_Count] = {
    nullptr,      "ship",     "shipLightPassAdditive", "shipBasePass",     "shipGlowPass",
    "badge",      "additive", "shipBaseWithBadgePass", "thruster",         "thrusterLightPassAdditive",
    "thrusterBasePass", "thrusterGlowPass", "megalith", "megalithGlowPass", "shadowAndLight"};

constexpr unsigned int kVertexIds = 10;

struct FragmentManager {
  rndTable* table = nullptr;
};
struct VertexManager {
  rndTable* table = nullptr;
};

std::unique_ptr<FragmentManager> g_fragment;
std::unique_ptr<VertexManager> g_vertex;
std::array<std::unique_ptr<FragmentProgram>, eFP_Count> g_fragmentPrograms;
std::array<std::unique_ptr<VertexProgram>, kVertexIds> g_vertexPrograms;
VertexProgramManager::LightCounter g_lightCounter = nullptr;

// Reads "data:shaders\<folder>\<name>.<extension>" whole.
bool readProgram(const char* folder, const std::string& name, const char* extension, std::string& text) {
  char path[FILEPATH_SIZE];
  if (!FilePath::MakePath(path, "data", folder, name.c_str(), extension)) return false;
  FileStream stream;
  if (!stream.Open(path, SM_Read)) return false;
  // The buffer is cut to the count Read returns, so a short read leaves no zero padding; text
  // changes only on success.
  std::string out(stream.GetLen(), '\0');
  out.resize(stream.Read(out.data(), static_cast<unsigned long>(out.size())));
  text = std::move(out);
  return true;
}

}  // namespace

bool FragmentProgram::loadProgram(const std::string& name, std::string& text) const {
  return readProgram("shaders\\fp_arb", name, "fp", text);
}

bool VertexProgram::loadProgram(const std::string& name, std::string& text) const {
  return readProgram("shaders\\vp_arb", name, "vp", text);
}

// The name is bound before the text is given, because OpenGL loads a program text into the program
// bound to the target. After a false result the caller drops the object instead of putting it in a
// slot.
bool FragmentProgram::createProgram(const std::string& text, bool requireNative) {
  rndTable* gl = FragmentProgramManager::getTable();
  if (gl == nullptr) return false;
  gl->genPrograms(1, &m_glName);
  if (m_glName == 0) return false;
  gl->bindProgram(eFragmentProgram, m_glName);
  // The manager reports the set's failures once, by name.
  if (!gl->programStringIsNative(eFragmentProgram, text.c_str()) && requireNative) return false;
  if (!gl->progamString(eFragmentProgram, text.c_str())) return false;
  return gl->isProgram(m_glName);
}

bool FragmentProgramManager::startup() {
  if (g_fragment) return false;
  g_fragment = std::make_unique<FragmentManager>();
  return true;
}

bool FragmentProgramManager::shutdown() {
  if (!g_fragment) return false;
  // The programs go while the manager still exists, so getTable still answers during their
  // destruction.
  for (auto& p : g_fragmentPrograms) p.reset();
  g_fragment.reset();
  return true;
}

rndTable* FragmentProgramManager::getTable() { return g_fragment ? g_fragment->table : nullptr; }

bool FragmentProgramManager::initialize(rndTable* table) {
  if (!g_fragment) return false;
  g_fragment->table = table;
  bool ok = table != nullptr && table->canUse(fragmentProgramCap, false);
  std::string failed = ok ? "" : "all (the OpenGL driver has none)";
  if (ok) {
    // A slot is filled only after both loading and creation succeed. Failures are gathered for one
    // trace, for example "badge (no such file), additive (refused by the driver)".
    auto make = [&failed](unsigned int id, const char* name, bool requireNative) {
      auto program = std::make_unique<FragmentProgram>(name);
      std::string text;
      if (!program->loadProgram(name, text)) {
        failed += std::string(failed.empty() ? "" : ", ") + name + " (no such file)";
        return false;
      }
      if (!program->createProgram(text, requireNative)) {
        // The filtered shadow program has a smaller stand-in, traced on its own.
        if (!requireNative) failed += std::string(failed.empty() ? "" : ", ") + name + " (refused by the driver)";
        return false;
      }
      g_fragmentPrograms[id] = std::move(program);
      return true;
    };
    g_fragmentPrograms[eFP_None].reset();
    // One failure does not end the loop: the other programs are still made and the result turns
    // false. Clearing the slot first keeps a second initialize from leaving an old program there.
    for (unsigned int id = 1; id < eFP_ShadowAndLight; ++id) {
      g_fragmentPrograms[id].reset();
      if (!make(id, kFragmentNames[id], false)) ok = false;
    }
    g_fragmentPrograms[eFP_ShadowAndLight].reset();
    // With noShadowFiltering the first program is not tried at all; otherwise the smaller one is
    // used when the first fails or is not native. Both fill the same slot, so users of the id need
    // not know which they got.
    if (CmdLine::Exist("noShadowFiltering") || !make(eFP_ShadowAndLight, "shadowAndLight", true)) {
      dbTracef("Loading low quality shadow fragment program");
      if (!make(eFP_ShadowAndLight, "shadowAndLightSmall", false)) ok = false;
    }
  }
  // The effects that need a missing program are drawn without it.
  if (!failed.empty())
    dbTracef("Fragment programs not loaded, their effects are drawn without them: %s", failed.c_str());
  return ok;
}

// For eFP_None, an id out of range or a slot left empty by a failed load nothing is bound, and the
// program bound before stays.
void FragmentProgramManager::setFragmentProgram(unsigned int id) {
  if (id == eFP_None || id >= eFP_Count || !g_fragment || g_fragment->table == nullptr) return;
  if (const FragmentProgram* p = g_fragmentPrograms[id].get())
    g_fragment->table->bindProgram(eFragmentProgram, p->getGLName());
}

const FragmentProgram* FragmentProgramManager::getProgram(unsigned int id) {
  return id < eFP_Count ? g_fragmentPrograms[id].get() : nullptr;
}

void VertexProgramManager::setLightCounter(LightCounter counter) { g_lightCounter = counter; }

bool VertexProgramManager::startup() {
  if (g_vertex) return false;
  g_vertex = std::make_unique<VertexManager>();
  return true;
}

bool VertexProgramManager::shutdown() {
  if (!g_vertex) return false;
  for (auto& p : g_vertexPrograms) p.reset();
  g_vertex.reset();
  return true;
}

bool VertexProgramManager::initialize(rndTable* table) {
  if (!g_vertex) return false;
  g_vertex->table = table;
  // A missing table or missing driver support counts as success here, while the fragment side
  // returns false.
  if (table == nullptr || !table->canUse(vertexProgramCap, false)) return true;
  for (auto& p : g_vertexPrograms) p.reset();
  const char* const names[] = {"asteroid0", "asteroid1"};
  for (unsigned int id = 1; id <= 2; ++id) {
    auto program = std::make_unique<VertexProgram>(names[id - 1]);
    std::string text;
    if (!program->loadProgram(program->getName(), text)) {
      dbTracef("Unable to load vertex program %s", program->getName().c_str());
      continue;
    }
    unsigned int name = 0;
    table->genPrograms(1, &name);
    if (name == 0) continue;
    table->bindProgram(eVertexProgram, name);
    // A text that does not compile leaves the id empty.
    if (!table->progamString(eVertexProgram, text.c_str())) {
      dbTracef("Could not load %s", text.c_str());
      continue;
    }
    program->setGLName(name);
    g_vertexPrograms[id] = std::move(program);
  }
  return true;
}

void VertexProgramManager::setVertexProgram(unsigned int id) {
  if (id == eVP_None || !g_vertex || g_vertex->table == nullptr) return;
  // For eVP_ByLights the light count picks the slot: no lights, or no counter, gives 1 (asteroid0)
  // and one light gives 2 (asteroid1). Two lights give 3, which initialize does not fill, so
  // nothing is bound; nine give 10, past the last slot, and are stopped by the range test.
  unsigned int internal = 0;
  if (id == eVP_Asteroid0 || id == eVP_Asteroid1)
    internal = id;
  else if (id == eVP_ByLights)
    internal = static_cast<unsigned int>((g_lightCounter != nullptr ? g_lightCounter() : 0) + 1);
  if (internal == 0 || internal >= kVertexIds) return;
  if (const VertexProgram* p = g_vertexPrograms[internal].get())
    g_vertex->table->bindProgram(eVertexProgram, p->getGLName());
}

const VertexProgram* VertexProgramManager::getProgram(unsigned int id) {
  return id < kVertexIds ? g_vertexPrograms[id].get() : nullptr;
}

bool programManagersStartup(rndTable* table) {
  VertexProgramManager::startup();
  VertexProgramManager::initialize(table);
  int option = 1;
  // Fragment programs run unless the command line sets fragment_program to 0. Without startup
  // g_fragment stays null and setFragmentProgram does nothing. The managers' results are ignored,
  // so a failed program does not stop the start.
  if (!CmdLine::Get("fragment_program", option) || option != 0) {
    FragmentProgramManager::startup();
    FragmentProgramManager::initialize(table);
  }
  return true;
}

bool programManagersShutdown() {
  FragmentProgramManager::shutdown();
  VertexProgramManager::shutdown();
  return true;
}
