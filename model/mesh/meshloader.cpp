/*
 * Turns the chunks of a VRMD form into a ParentMesh through handlers that share one Load record.
 * handle_vrmd makes the model, registers the handlers and parses; each handler checks its chunk
 * and adds the result to the model, and the first failure recorded in Load becomes the text in
 * g_lastError. Chunk order matters: shaders have to come before the progressive meshes whose faces
 * index them. Conversion waits until the whole form has parsed, and lights stay in Load until
 * nothing can fail any more. ParentMesh::import runs most of the same handlers on an existing
 * model. Scale, quick-load flag and last error are plain globals without locking.
 */
#include "model/mesh/meshloader.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/byteio.h"
#include "core/debug.h"
#include "core/iff.h"
#include "core/math/scalar.h"
#include "model/mesh/light.h"
#include "model/mesh/parentmesh.h"
#include "model/mesh/varymesh.h"
#include "base/cmdline.h"
#include "render/imagetexture.h"
#include "render/texture.h"

namespace {

constexpr uint32_t kMeshVRMD = IFFId("VRMD");
constexpr uint32_t kSCAL = IFFId("SCAL");
constexpr uint32_t kLMIP = IFFId("LMIP");
constexpr uint32_t kLITE = IFFId("LITE");
constexpr uint32_t kSHAD = IFFId("SHAD");
constexpr uint32_t kSTAT = IFFId("STAT");
constexpr uint32_t kVMOD = IFFId("VMOD");
constexpr uint32_t kVARY = IFFId("VARY");
constexpr uint32_t kMULT = IFFId("MULT");
constexpr uint32_t kGOBG = IFFId("GOBG");
constexpr uint32_t kGOBD = IFFId("GOBD");
constexpr uint32_t kGOBS = IFFId("GOBS");
constexpr uint32_t kBMSH = IFFId("BMSH");

constexpr int kFailed = IFF_PARSE_ERROR;
constexpr int kNameCapacity = 1024;  // names of 1024 bytes or more are refused

float g_scale = 1.0f;
int g_quickLoad = -1;  // -1: not read from the command line yet
std::string g_lastError;

// What the handlers of one VRMD form share.
struct Load {
  // Borrowed: handle_vrmd releases the model itself when the load fails, and import passes its own
  // object.
  ParentMesh* model = nullptr;
  std::string* warnings = nullptr;
  std::string error;  // the first failure
  uint32_t chunk = 0;  // the id of the chunk that failed
  std::vector<std::unique_ptr<Light>> lights;  // handed to the light manager when the form loads
};

// Takes the bytes from the highest down (shifts 24, 16, 8, 0), so 0x56524D44 gives "VRMD". A byte
// outside printable ASCII stays '?', which keeps a damaged id readable in the message.
std::string idText(uint32_t id) {
  std::string text(4, '?');
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>(id >> (24 - 8 * i));
    if (c >= 0x20 && c < 0x7F) text[static_cast<std::size_t>(i)] = static_cast<char>(c);
  }
  return text;
}

// Keeps the first message and drops later ones. A level that fails inside a MULT chunk therefore
// keeps its precise text when handleMULT adds its general "its levels cannot be read" on the way
// out. A null chunk stores id 0, which failure() leaves out of the message. The return value lets
// a handler fail in one statement.
int fail(Load& load, IFFChunk* chunk, const std::string& message) {
  if (load.error.empty()) {
    load.error = message;
    load.chunk = chunk != nullptr ? chunk->id : 0;
  }
  return kFailed;
}

// The command line is looked up once, at the first call, and the answer cached. A setQuickLoad
// call made earlier wins, because the flag is then no longer negative.
bool quickLoad() {
  if (g_quickLoad < 0) g_quickLoad = CmdLine::Exist("quickLoad") ? 1 : 0;
  return g_quickLoad == 1;
}

// A negative remainder becomes 0; cast straight to unsigned it would turn into a huge number and
// let any count pass the checks made against it.
uint32_t remaining(IFF* iff) {
  const int left = iff->chunkRemain();
  return left > 0 ? static_cast<uint32_t>(left) : 0;
}

// The alternatives of the shaders that have them: (list, state block) pairs.
const std::map<std::string, std::vector<std::pair<StateBlock_Type, std::string>>>& shaderList() {
  // Built on the first call and never freed, so the returned reference stays valid until the
  // program ends.
  static const auto* list = [] {
    auto* map = new std::map<std::string, std::vector<std::pair<StateBlock_Type, std::string>>>();
    static const char* const rows[][3] = {
        {"default", "defaultAdditiveLight", "defaultLight"},
        {"matte", "matteAdditiveLight", "matteLight"},
        {"matteAlpha", "matteAlphaAdditiveLight", "matteAlphaLight"},
        {"ship", "shipAdditiveLight", "shipLight"},
        {"badge", "badgeAdditiveLight", "badgeLight"},
        {"megalith", "megalithAdditiveLight", "shipLight"},
        {"thruster", "thrusterAdditiveLight", "thrusterLight"},
        {"alphateamglow", "alphateamglowAdditiveLight", "shadowLight"},
        {"innateSS", "innateSS", "innateSSLight"},
    };
    // Rows are keyed by the exact spelling of the shader name; the lookup in handleSTAT is
    // case-sensitive. Two shaders may share an alternative, as megalith and ship share shipLight.
    for (const auto& row : rows) (*map)[row[0]] = {{SBT_AdditiveLight, row[1]}, {SBT_Light, row[2]}};
    return map;
  }();
  return *list;
}

// ---------------------------------------------------------------------------------------------
// Chunk handlers: context 1 is the form's Load, context 2 the object being filled.

int iffHandleSCAL(IFF*, IFFChunk* chunk, void* context, void*) {
  float scale = 1.0f;
  if (!chunk->read(&scale, 1, 4)) return fail(*static_cast<Load*>(context), chunk, "cut short");
  // Checked before it is stored, so a bad value leaves the current scale as it was.
  if (!allFinite(&scale, 1)) return fail(*static_cast<Load*>(context), chunk, "scale is not a finite number");
  iffSetScale(scale);
  return 0;
}

int iffHandleLMIP(IFF*, IFFChunk* chunk, void* context, void*) {
  // Skipping counts as success, so the rest of the model still loads.
  if (quickLoad()) return 0;
  Load& load = *static_cast<Load*>(context);
  std::string name;
  Texture* texture = imageGetTexture(chunk, name);
  if (texture == nullptr) return fail(load, chunk, "embedded texture '" + name + "' cannot be read");
  load.model->addTexture(name, texture);
  return 0;
}

// Each record is a name followed by 48 fixed bytes: type, position, two colours, mode and range.
// The count is compared with the remaining bytes divided by 52 rather than multiplied, so a huge
// count cannot wrap around: 520 bytes left allow at most 10 lights.
int handleLITE(IFF* iff, IFFChunk* chunk, void* context, void*) {
  Load& load = *static_cast<Load*>(context);
  uint32_t count = 0;
  if (!chunk->read(&count, 1, 4)) return fail(load, chunk, "cut short");
  // A light record takes at least 52 bytes.
  if (count > remaining(iff) / 52) return fail(load, chunk, "light count " + std::to_string(count) + " exceeds the chunk");
  for (uint32_t i = 0; i < count; ++i) {
    auto light = std::make_unique<Light>();
    uint32_t type = 0;
    float position[3], first[3], second[3];
    uint32_t mode = 0;
    float range = 0.0f;
    if (!chunk->read(light->name) || !chunk->read(&type, 1, 4) || !chunk->read(position, 3, 4) ||
        !chunk->read(first, 3, 4) || !chunk->read(second, 3, 4) || !chunk->read(&mode, 1, 4) || !chunk->read(&range, 1, 4))
      return fail(load, chunk, "light " + std::to_string(i) + " is cut short");
    if (!allFinite(position, 3) || !allFinite(&range, 1))
      return fail(load, chunk, "light " + std::to_string(i) + ": position or range is not a finite number");
    light->type = static_cast<int32_t>(type);
    light->position = vector3(position[0], position[1], position[2]);
    const vector4 colour1(first[0], first[1], first[2], 1.0f);
    const vector4 colour2(second[0], second[1], second[2], 1.0f);
    // The two colours mean different things by type: an ambient light takes the first as its
    // ambient colour and ignores the second, while other types take them as diffuse and specular.
    if (type == Light::Ambient) {
      light->ambient = colour1;
      light->diffuse = light->specular = vector4();
    } else {
      light->ambient = vector4();
      light->diffuse = colour1;
      light->specular = colour2;
    }
    // For a directional light the position field holds a direction, stored at unit length: (0, 3,
    // 4) has length 5 and becomes (0, 0.6, 0.8). A zero vector has no direction and becomes +z,
    // which avoids dividing by zero.
    if (type == Light::Directional) {
      vector3& d = light->position;
      const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      d = length > 0.0f ? vector3(d.x / length, d.y / length, d.z / length) : vector3(0.0f, 0.0f, 1.0f);
    }
    light->range = range;
    // The factors fit the usual divisor constant + linear*d + quadratic*d*d. With range 10, mode 1
    // gives a quadratic factor of 1, so the divisor is 1 at the light and 101 at the range; any
    // higher mode gives 2.56, so it is 256 at the range.
    if (mode == 0) {
      light->attenuated = false;
    } else if (mode == 1) {
      light->attenuated = true;
      light->constant = 1.0f, light->linear = 0.0f, light->quadratic = 100.0f / (range * range);
    } else {
      light->attenuated = true;
      light->constant = 0.0f, light->linear = 0.0f, light->quadratic = 256.0f / (range * range);
    }
    // Held in Load, so a failure in a later chunk destroys the light without the manager having
    // seen it.
    load.lights.push_back(std::move(light));
  }
  return 0;
}

int handleSHAD(IFF*, IFFChunk* chunk, void* context, void*) {
  return fail(*static_cast<Load*>(context), chunk, "SHAD - this code is obsolete and has been disabled");
}

int handleVMOD(IFF*, IFFChunk* chunk, void* context, void*) {
  return fail(*static_cast<Load*>(context), chunk, "VMOD - antiquated model format");
}

// A progressive mesh (see model/mesh/varymesh.h): names, five counts, positions, wedges, faces
// and collapses. Every count and index is checked against what the chunk and the mesh hold.
int handleVARY(IFF* iff, IFFChunk* chunk, void* context, void*) {
  Load& load = *static_cast<Load*>(context);
  // The deleter calls the mesh's own release(), so every early return below gives up the
  // half-filled mesh. The mesh.release() at the end is the unique_ptr's: it only hands the pointer
  // over.
  std::unique_ptr<VaryMesh, void (*)(VaryMesh*)> mesh(VaryMesh::create(), [](VaryMesh* m) {
    if (m != nullptr) m->release();
  });
  if (!mesh) return fail(load, chunk, "no progressive mesh can be made");
  if (!chunk->read(mesh->name) || !chunk->read(mesh->jointName)) return fail(load, chunk, "cut short before its names");
  int32_t counts[5];
  if (!chunk->read(counts, 5, 4)) return fail(load, chunk, "cut short before its counts");
  const auto [positions, wedges, faces, collapses, sets] = counts;
  static const char* const kCountNames[5] = {"position", "wedge", "face", "collapse", "texture set"};
  // Negative counts have to go first, since the size sum below casts them to unsigned 64-bit,
  // where -1 would be enormous.
  for (int i = 0; i < 5; ++i)
    if (counts[i] < 0) return fail(load, chunk, std::string(kCountNames[i]) + " count " + std::to_string(counts[i]) + " is negative");
  if (sets > VaryMesh::kMaxTextureSets)
    return fail(load, chunk, "texture set count " + std::to_string(sets) + " is above " + std::to_string(VaryMesh::kMaxTextureSets));
  // The smallest record of each kind: 12-byte positions, wedges of 20 bytes and 8 per set,
  // 28-byte faces and 4-byte collapses; a count larger than the chunk can hold is forged.
  const uint64_t least = uint64_t(positions) * 12 + uint64_t(wedges) * (20 + 8 * uint64_t(sets)) + uint64_t(faces) * 28 +
                         uint64_t(collapses) * 4;
  // Added up in 64 bits so that large counts do not wrap, and tested before anything is allocated
  // from them. Three positions, three wedges with one texture set, one face and no collapse need
  // at least 36 + 84 + 28 = 148 bytes.
  if (least > remaining(iff)) return fail(load, chunk, "its counts exceed the chunk");
  std::vector<float> points(static_cast<std::size_t>(positions) * 3);
  // The data pointer of an empty vector may be null, so nothing is read for a mesh without
  // positions.
  if (positions > 0 && !chunk->read(points.data(), static_cast<unsigned>(points.size()), 4))
    return fail(load, chunk, "positions are cut short");
  if (!allFinite(points.data(), static_cast<unsigned>(points.size()))) return fail(load, chunk, "a position is not a finite number");
  mesh->alloc(wedges, faces, collapses);
  mesh->setTextureSets(sets);
  for (int32_t w = 0; w < wedges; ++w) {
    VaryMesh::Wedge& wedge = *mesh->getWedge(w);
    int32_t position = 0;
    // The limit on the texture sets checked above also bounds this read, which writes two floats
    // per set into wedge.uv.
    if (!chunk->read(&position, 1, 4) || !chunk->read(wedge.normal, 3, 4) ||
        (sets > 0 && !chunk->read(wedge.uv, static_cast<unsigned>(2 * sets), 4)) || !chunk->read(&wedge.colour, 1, 4))
      return fail(load, chunk, "wedge " + std::to_string(w) + " is cut short");
    if (position < 0 || position >= positions)
      return fail(load, chunk, "wedge " + std::to_string(w) + " position index " + std::to_string(position) + " is out of range");
    // The wedge gets its own copy of the position; the shared list is gone when this handler
    // returns.
    std::copy_n(&points[static_cast<std::size_t>(position) * 3], 3, wedge.position);
  }
  // Counts the shaders added so far, so a VARY chunk that comes before the STAT chunks its faces
  // refer to fails the load.
  const int32_t shaders = static_cast<int32_t>(load.model->getShaders(SBT_Normal).size());
  for (int32_t f = 0; f < faces; ++f) {
    VaryMesh::Face& face = *mesh->getFace(f);
    if (!chunk->read(&face.shader, 1, 4) || !chunk->read(face.wedge, 3, 4) || !chunk->read(face.further, 3, 4))
      return fail(load, chunk, "face " + std::to_string(f) + " is cut short");
    if (face.shader < 0 || face.shader >= shaders)
      return fail(load, chunk, "face " + std::to_string(f) + " shader index " + std::to_string(face.shader) + " is out of range");
    for (int32_t w : face.wedge)
      if (w < 0 || w >= wedges)
        return fail(load, chunk, "face " + std::to_string(f) + " wedge index " + std::to_string(w) + " is out of range");
  }
  for (int32_t c = 0; c < collapses; ++c) {
    int32_t count = 0;
    if (!chunk->read(&count, 1, 4)) return fail(load, chunk, "collapse " + std::to_string(c) + " is cut short");
    // A fixup takes 12 bytes: type, target and two 16-bit values. The product is made in 64 bits
    // and tested before the resize, so a forged count cannot ask for a huge allocation; 120 bytes
    // left allow at most 10 fixups.
    if (count < 0 || static_cast<uint64_t>(count) * 12 > remaining(iff))
      return fail(load, chunk, "collapse " + std::to_string(c) + " fixup count " + std::to_string(count) + " is out of range");
    VaryMesh::Collapse& collapse = *mesh->getCollapse(c);
    collapse.resize(static_cast<std::size_t>(count));
    for (VaryMesh::Fixup& fixup : collapse) {
      int16_t values[2];
      if (!chunk->read(&fixup.type, 1, 4) || !chunk->read(&fixup.target, 1, 4) || !chunk->read(values, 2, 2))
        return fail(load, chunk, "collapse " + std::to_string(c) + " is cut short");
      fixup.addValue = values[0];
      fixup.removeValue = values[1];
      const std::string where = "collapse " + std::to_string(c) + ": ";
      // The target packs two numbers: the low 28 bits are the face and the top 4 the corner.
      // 0x20000005 is corner 2 of face 5, while 0x30000005 is refused because a face has corners 0
      // to 2.
      const uint32_t face = fixup.target & 0x0FFFFFFFu, corner = fixup.target >> 28;
      if (face >= static_cast<uint32_t>(faces)) return fail(load, chunk, where + "face " + std::to_string(face) + " is out of range");
      if (corner > 2) return fail(load, chunk, where + "corner " + std::to_string(corner) + " is above 2");
      // For type 1 both values are wedge indices, so the smaller must not be negative and the
      // larger must stay below the wedge count. With 10 wedges, 0 and 9 pass and 10 fails.
      if (fixup.type == 1 && (std::min(fixup.addValue, fixup.removeValue) < 0 || std::max(fixup.addValue, fixup.removeValue) >= wedges))
        return fail(load, chunk, where + "a wedge index is out of range");
    }
  }
  load.model->addSubMesh(mesh.release());
  return 0;
}

int handleOldGoblins(IFF*, IFFChunk*, void* context, void*) {
  Load& load = *static_cast<Load*>(context);
  if (load.warnings != nullptr) load.warnings->append("\n  Warning: this VOD contains old goblin data and needs to be re-exported");
  return 0;
}

// Adds one shader entry, and its lighting alternatives where the table has them. Two layouts are
// read: a normal chunk of version 1001 or later follows each value with a name and is matched by
// that name, while any other chunk gives values alone and is matched by position.
int handleSTAT(IFF* iff, IFFChunk* chunk, void* context, void*) {
  Load& load = *static_cast<Load*>(context);
  const bool named = chunk->kind == IFF_NRML && chunk->version >= 1001;
  char firstName[kNameCapacity], shaderName[kNameCapacity];
  if (!chunk->read(kNameCapacity, firstName) || !chunk->read(kNameCapacity, shaderName))
    return fail(load, chunk, "shader name cut short or too long");
  // The lower-case copy serves only this test; the shader itself is looked up with the name as the
  // file spells it.
  std::string lower = shaderName;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "mattealpha") load.model->setHasAlphaShader(true);

  CompoundStateBlock* block = findShaderBlock(shaderName);
  // A shader that cannot be found leaves an empty entry: the groups using it are not drawn,
  // and the entries after it keep their numbers.
  if (block == nullptr) dbTracef("Model '%s': unable to load %s", iff->getName(), shaderName);
  std::unique_ptr<ShaderBinding> binding(block != nullptr ? new ShaderBinding(block) : nullptr);
  StateVariableInstance* vars = binding ? binding->getVariables() : nullptr;
  std::vector<std::string> statics;
  // The block's list of static variables ends at the first empty name. The names are copied, and
  // given runs parallel to them to mark which ones the file supplied.
  for (uint32_t s = 0; block != nullptr && *block->getStaticVariable(s) != '\0'; ++s) statics.push_back(block->getStaticVariable(s));
  std::vector<bool> given(statics.size(), false);

  uint32_t count = 0;
  if (!chunk->read(&count, 1, 4)) return fail(load, chunk, "cut short before its parameter count");
  // A parameter has at least two 32-bit words ahead of its value, hence 8 bytes each: 80 bytes
  // left allow at most 10 parameters.
  if (count > remaining(iff) / 8) return fail(load, chunk, "parameter count " + std::to_string(count) + " exceeds the chunk");
  for (uint32_t j = 0; j < count; ++j) {
    uint32_t words[2];
    // A whole value slot, so the store never copies past what the file gave.
    alignas(16) uint8_t value[StateVariableInstance::kValueBytes] = {};
    if (!chunk->read(words, 2, 4)) return fail(load, chunk, "parameter " + std::to_string(j) + " is cut short");
    const uint32_t size = words[1];
    if (size > sizeof value) return fail(load, chunk, "parameter " + std::to_string(j) + " value of " + std::to_string(size) + " bytes");
    // A size of 0 is accepted and leaves the value all zero bytes. The value is read even when
    // there is no shader to store it in, because the next parameter starts right after it.
    if (size != 0 && !chunk->read(value, size, 1)) return fail(load, chunk, "parameter " + std::to_string(j) + " is cut short");
    // Texture entries take the file's texture numbers here; the model turns them into
    // textures when it is converted.
    if (!named) {
      if (vars != nullptr) vars->storeVariableData(j, value);
      continue;
    }
    char name[kNameCapacity];
    if (!chunk->read(kNameCapacity, name)) return fail(load, chunk, "parameter " + std::to_string(j) + " name cut short or too long");
    // Has to run before the store below, which takes the bytes as they then stand in value.
    swap_shader_parameters(name, value, size);
    if (vars != nullptr) {
      // A name the shader does not have is passed over without an error.
      const int slot = vars->findVariable(name);
      if (slot >= 0) vars->storeVariableData(static_cast<uint32_t>(slot), value);
    }
    uint32_t at = 0;
    if (block != nullptr && block->findStaticVariable(name, at) && at < given.size()) given[at] = true;
  }
  // Only the named layout can tell which parameters are absent. There, one static variable without
  // a value fails the whole model; a shader that was not found has an empty list and passes.
  if (named) {
    for (std::size_t s = 0; s < statics.size(); ++s) {
      if (given[s]) continue;
      char text[3200];
      std::snprintf(text, sizeof text, "Missing shader parameter value (%s) when parsing shader script (%s) for model (%s).",
                    statics[s].c_str(), shaderName, iff->getName());
      return fail(load, chunk, text);
    }
  }

  // Taken before binding gives up ownership, because the alternatives below still copy from it.
  // From here on it is a borrowed pointer into what the model holds.
  const ShaderBinding* mainBinding = binding.get();
  load.model->addShader(SBT_Normal, binding.release());
  auto row = shaderList().find(shaderName);
  if (row == shaderList().end()) return 0;
  for (const auto& [type, alternative] : row->second) {
    CompoundStateBlock* altBlock = findShaderBlock(alternative.c_str());
    // Stricter than for the main shader: a missing alternative fails the load, where a missing
    // main shader only leaves an empty entry.
    if (altBlock == nullptr) return fail(load, chunk, "unable to load " + alternative);
    auto alt = std::make_unique<ShaderBinding>(altBlock);
    StateVariableInstance* from = mainBinding != nullptr ? mainBinding->getVariables() : nullptr;
    StateVariableInstance* to = alt->getVariables();
    // Values go across by slot number, not by name, and stop at the shorter list. A shader and its
    // alternatives therefore have to declare their common variables in the same order.
    for (uint32_t i = 0; from != nullptr && to != nullptr && i < to->getCount() && i < from->getCount(); ++i)
      to->storeVariableData(i, from->getVar(i).value);
    load.model->addShader(type, alt.release());
  }
  return 0;
}

// The chunk names its own level, so levels may come in any order. An index for which the mesh has
// no level gives null and fails the load.
int handleMultiBMSH(IFF* iff, IFFChunk* chunk, void* context, void* target) {
  Load& load = *static_cast<Load*>(context);
  auto* multi = static_cast<MultiMesh*>(target);
  uint32_t level = 0;
  if (!chunk->read(&level, 1, 4)) return fail(load, chunk, "cut short before its level index");
  BasicMesh* mesh = multi->getLOD(level);
  if (mesh == nullptr)
    return fail(load, chunk, "level index " + std::to_string(level) + " is out of range of " + std::to_string(multi->getNumLOD()));
  std::string error;
  return mesh->load(iff, chunk, error) ? 0 : fail(load, chunk, error);
}

// The level index is read only to step past it, since a goblin loads into the one mesh given as
// target.
int handleGoblinBMSH(IFF* iff, IFFChunk* chunk, void* context, void* target) {
  Load& load = *static_cast<Load*>(context);
  uint32_t level = 0;
  if (!chunk->read(&level, 1, 4)) return fail(load, chunk, "cut short before its level index");
  std::string error;
  return static_cast<BasicMesh*>(target)->load(iff, chunk, error) ? 0 : fail(load, chunk, error);
}

// Parses the children of the chunk being handled with a BMSH handler bound to target, then
// drops that handler: it is registered in the form's scope and must not outlive target.
int parseLevels(IFF* iff, Load& load, IFF::Callback handler, void* target) {
  iff->addHandler(kBMSH, IFF_NRML, handler, &load, target, 0);
  // The result is kept rather than returned at once, so the handler is dropped after a failed
  // parse too.
  const int result = iff->parse();
  iff->addHandler(kBMSH, IFF_NRML, nullptr, nullptr, nullptr, 0);
  return result;
}

int handleMULT(IFF* iff, IFFChunk* chunk, void* context, void*) {
  Load& load = *static_cast<Load*>(context);
  const uint32_t version = chunk->version;
  if (version == 1200 || version == 1201 || version == 1202 || version == 1300) return fail(load, chunk, "obsolete multimesh");
  std::unique_ptr<MultiMesh, void (*)(MultiMesh*)> multi(MultiMesh::create(), [](MultiMesh* m) {
    if (m != nullptr) m->release();
  });
  if (!multi) return fail(load, chunk, "no multi-level mesh can be made");
  if (!chunk->read(multi->name)) return fail(load, chunk, "cut short before its name");
  // Only version 1400 is read further. The name is read before this test so that the message can
  // say which mesh needs a new export.
  if (version != 1400) {
    char text[1200];
    std::snprintf(text, sizeof text, "%s in %s is version %i and needs to be reexported", multi->name.c_str(), iff->getName(),
                  static_cast<int>(version));
    return fail(load, chunk, text);
  }
  uint32_t levels = 0;
  if (!chunk->read(multi->jointName) || !chunk->read(&levels, 1, 4)) return fail(load, chunk, "cut short before its level count");
  // Each level comes as a BMSH chunk of at least 16 header bytes.
  if (levels > remaining(iff) / 16) return fail(load, chunk, "level count " + std::to_string(levels) + " exceeds the chunk");
  // The levels have to exist before the children are parsed, because handleMultiBMSH fills them in
  // place. The check above bounds the count by the chunk's size: 160 bytes left allow at most 10.
  multi->createLOD(levels);
  const int result = parseLevels(iff, load, handleMultiBMSH, multi.get());
  if (result != 0 || iff->hasFailed()) return fail(load, chunk, "its levels cannot be read");
  multi->setWorkingLOD(0);
  load.model->addSubMesh(multi.release());
  return 0;
}

// Has the same shape as handleMULT, but with a single mesh as the target: it is filled by its BMSH
// children and joins the model's goblins only once they have all been read.
int handleGOBG(IFF* iff, IFFChunk* chunk, void* context, void*) {
  Load& load = *static_cast<Load*>(context);
  std::unique_ptr<BasicMesh, void (*)(BasicMesh*)> goblin(BasicMesh::create(), [](BasicMesh* m) {
    if (m != nullptr) m->release();
  });
  if (!goblin) return fail(load, chunk, "no goblin mesh can be made");
  if (!chunk->read(goblin->name) || !chunk->read(goblin->jointName)) return fail(load, chunk, "cut short before its names");
  const int result = parseLevels(iff, load, handleGoblinBMSH, goblin.get());
  if (result != 0 || iff->hasFailed()) return fail(load, chunk, "its mesh cannot be read");
  load.model->addGoblin(goblin.release());
  return 0;
}

// The handlers keep the address of load, so it has to live until the parse has returned. Without
// full, the named STAT layout and the old goblin chunks get no handler; import registers them that
// way.
void registerHandlers(IFF* iff, Load& load, bool full) {
  void* context = &load;
  iff->addHandler(kSCAL, iffHandleSCAL, context, load.model, 0);
  iff->addHandler(kLMIP, iffHandleLMIP, context, load.model, 0);
  iff->addHandler(kLITE, handleLITE, context, load.model, 0);
  iff->addHandler(kSHAD, handleSHAD, context, load.model, 0);
  iff->addHandler(kSTAT, handleSTAT, context, load.model, 0);
  iff->addHandler(kVMOD, handleVMOD, context, load.model, 0);
  iff->addHandler(kVARY, handleVARY, context, load.model, 0);
  iff->addHandler(kMULT, IFF_NRML, handleMULT, context, load.model, 0);
  iff->addHandler(kGOBG, IFF_NRML, handleGOBG, context, load.model, 0);
  if (!full) return;
  iff->addHandler(kSTAT, IFF_NRML, handleSTAT, context, load.model, 0);
  iff->addHandler(kGOBD, handleOldGoblins, context, load.model, 0);
  iff->addHandler(kGOBS, handleOldGoblins, context, load.model, 0);
  iff->addHandler(kGOBS, IFF_NRML, handleOldGoblins, context, load.model, 0);
}

// The message of a failed form, naming the file and the chunk.
std::string failure(IFF* iff, const Load& load) {
  // Builds texts such as "Model 'a.vod', chunk 'LITE': cut short". When no handler recorded a
  // failure, the chunk is left out and the text says that the file is damaged.
  std::string text = "Model '";
  text += iff->getName();
  text += "'";
  if (load.chunk != 0) text += ", chunk '" + idText(load.chunk) + "'";
  text += ": " + (load.error.empty() ? std::string("the file is damaged") : load.error);
  return text;
}

int handle_vrmd(IFF* iff, IFFChunk*, void* warnings, void* slot) {
  auto** result = static_cast<ParentMesh**>(slot);
  // A later VRMD form replaces the model of an earlier one.
  if (*result != nullptr) (*result)->release();
  *result = nullptr;
  ParentMesh* model = ParentMesh::create();
  if (model == nullptr) return kFailed;
  Load load;
  load.model = model;
  load.warnings = static_cast<std::string*>(warnings);
  registerHandlers(iff, load, true);
  // Keeps the scale of an earlier form from carrying over into this one.
  iffSetScale(1.0f);
  int parsed = iff->parse();
  if (parsed == 0 && !iff->hasFailed()) {
    // Runs only on a form that parsed completely, since the conversion turns the texture numbers
    // stored by handleSTAT into textures. A bounding sphere that cannot be computed still fails
    // the load, with no chunk to name.
    model->convertObject();
    std::string error;
    if (!model->computeBoundingSphere(&error)) parsed = fail(load, nullptr, error);
  } else if (parsed == 0) {
    parsed = kFailed;
  }
  if (parsed != 0) {
    g_lastError = failure(iff, load);
    dbTracef("%s", g_lastError.c_str());
    model->release();
    return kFailed;
  }
  // Reached only when the model is certain to be returned. Without a light manager the lights are
  // destroyed together with load.
  if (LightManager* manager = LightManager::i()) {
    for (auto& light : load.lights) {
      LightHandle handle;
      // The handle is assigned before the move, because light is empty afterwards.
      handle.assignNewHandle(light.get());
      manager->addLight(std::move(light));
    }
  }
  *result = model;
  return 0;
}

}  // namespace

// Fills this object instead of making a new one, so on failure it releases nothing and the caller
// still has a partly filled model. It neither resets the scale nor passes on lights: those it
// reads end with load.
int ParentMesh::import(IFF* iff, IFFChunk*) {
  Load load;
  load.model = this;
  registerHandlers(iff, load, false);
  if (iff->parse() != 0 || iff->hasFailed()) {
    g_lastError = failure(iff, load);
    dbTracef("%s", g_lastError.c_str());
    return kFailed;
  }
  // The shaders are converted first; the sub-meshes then get the address of the model's list for
  // every state block type before they are optimized.
  convertShaders();
  for (SubMesh* subMesh : m_subMeshes) {
    for (uint32_t type = 0; type < SBT_Count; ++type)
      subMesh->setShaderList(static_cast<StateBlock_Type>(type), &m_shaders[type]);
    subMesh->optimize();
  }
  return 0;
}

void iffSetScale(float scale) { g_scale = scale; }
float iffGetScale() { return g_scale; }

bool swap_shader_parameters(const char* name, void* value, std::size_t size) {
  static const char* const converted[] = {"$diffuseOn", "$diffuseOff", "$glowOn",   "$glowOff",   "$diffuse0", "$glow0",
                                          "$mask",      "$diffuse",    "$glow",     "$diffuseA",  "$diffuseB", "$normals"};
  // A null name matches nothing. A null value still reports whether the name matches, without
  // converting anything.
  bool match = false;
  for (const char* candidate : converted) match = match || (name != nullptr && strcasecmp(name, candidate) == 0);
  if (!match || value == nullptr) return match;
  auto* bytes = static_cast<uint8_t*>(value);
  ByteReader in(bytes, size);
  // Works in place: each word is read before its own bytes are overwritten. Bytes after the last
  // whole word stay as they are, so a size of 6 converts one word and leaves two bytes. On a
  // little-endian host the value does not change.
  for (std::size_t word = 0; word < size / 4; ++word) {
    const uint32_t v = in.U32LE();
    std::memcpy(bytes + word * 4, &v, 4);
  }
  return true;
}

namespace MeshLoader {

// Both pointers are handed to handle_vrmd as its contexts, so what they point to has to outlive
// the caller's parse, and *result has to be null or a model that may be released.
void addIFFParseHandlers(IFF* iff, ParentMesh** result, std::string* warnings) {
  iff->addHandler(kMeshVRMD, IFF_FORM, handle_vrmd, warnings, result, 0);
}

ParentMesh* loadModel(ByteStream* stream, std::string* warnings) {
  g_lastError.clear();
  if (stream == nullptr) return nullptr;
  IFF iff;
  iff.attach(stream);
  ParentMesh* model = nullptr;
  addIFFParseHandlers(&iff, &model, warnings);
  const int result = iff.parse();
  if (model != nullptr && (result != 0 || iff.hasFailed())) {
    // A later chunk of the file is damaged: the model read before it is not trusted either.
    model->release();
    model = nullptr;
  }
  // Covers failures that handle_vrmd did not report itself: damage outside a VRMD form, or a file
  // without one. A message already set is more precise and stays.
  if (model == nullptr && g_lastError.empty()) {
    g_lastError = std::string("Model '") + iff.getName() + "': " + (iff.hasFailed() ? "the file is damaged" : "no VRMD form");
    dbTracef("%s", g_lastError.c_str());
  }
  return model;
}

const std::string& lastError() { return g_lastError; }

// Either value replaces the unread state, so passing false also keeps the command line option from
// being looked up.
void setQuickLoad(bool on) { g_quickLoad = on ? 1 : 0; }

}  // namespace MeshLoader
