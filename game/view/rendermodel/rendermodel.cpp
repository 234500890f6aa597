/*
 * Builds a render model from two sources: marker forms in the model's IFF file and a Lua script of
 * effect animations and events. The IFF reader calls static handlers, which get their marker and
 * the shared error string back through untyped context pointers; the first message recorded is the
 * one kept. The markers must be read before the script, because the script's marker names are
 * turned into ids while it loads and unresolved names are dropped. Joints take the ids after the
 * last marker, so a marker added later would shift them. Each event read is stored and its effects
 * and sound are announced through the up-calls at once.
 */
#include "game/view/rendermodel/rendermodel.h"

#include <cstring>
#include <string>

#include "core/debug.h"
#include "core/iff.h"
#include "core/math/scalar.h"
#include "core/stdrandom.h"
#include "core/strings.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "model/hierarchy/hierarchystatic.h"

namespace {

constexpr uint32_t kMRKR = IFFId("MRKR");
constexpr uint32_t kHEAD = IFFId("HEAD");
constexpr uint32_t kKEYF = IFFId("KEYF");
constexpr uint32_t kANIM = IFFId("ANIM");
// The bytes of one ANIM key: time and value as 8-byte floats, four 4-byte tangents.
constexpr int kKeyBytes = 32;
constexpr int kMaxFxNames = 8;
const char kSoundFolder[] = "data:sound/sfx/etg";

// Shared by all render models and replaced as a whole by the setter. PrecacheFX calls through it
// while a script loads, so it has to be filled before loadEvents for anything to be loaded ahead.
RenderModelUpCalls s_upCalls;

int fail(IFF* iff, void* error, const MarkerNamespace::Marker& marker, const char* what) {
  auto& text = *static_cast<std::string*>(error);
  // An earlier message is kept, so the innermost and most precise cause survives when outer levels
  // fail in turn. The fixed result lets a handler report and abort in one return.
  if (text.empty())
    text = std::string("Model '") + iff->getName() + "': marker '" + marker.name + "': " + what;
  return IFF_PARSE_ERROR;
}

bool readDouble(IFFChunk* chunk, float& out) {
  double value = 0.0;
  if (!chunk->read(&value, 1, 8)) return false;
  out = static_cast<float>(value);
  return true;
}

// Reads the i-th entry of the current list as a table and makes it current; false (nothing
// pushed) when it is no table.
bool pushEntry(LuaConfig& lua, int i) {
  // Entries are addressed by their index written as text, 1 being the first. After true the caller
  // owes one PopTable.
  const std::string key = std::to_string(i);
  if (lua.GetType(key.c_str()) != LuaConfig::LT_TABLE) return false;
  lua.PushTable(key.c_str());
  return true;
}

}  // namespace

void setRenderModelUpCalls(const RenderModelUpCalls& calls) { s_upCalls = calls; }
const RenderModelUpCalls& renderModelUpCalls() { return s_upCalls; }

void MarkerAnimation::update(float t, const AnimVector3& translation, const AnimVector3& rotation, matrix4& out) {
  vector3 position, angles;
  translation.evaluate(t, position);
  rotation.evaluate(t, angles);
  // The same negated angles and axis order as the rest transform in HandleHEAD; change both
  // together or rest and keyed poses stop agreeing.
  out = matrix4(matrix3().MakeRotateXYZ(-angles.x, -angles.y, -angles.z), position);
}

namespace MarkerNamespace {

bool Marker::load(IFF& iff, std::string& error) {
  iff.addHandler(kHEAD, HandleHEAD, this, &error, 1);
  iff.addHandler(kKEYF, IFF_FORM, HandleKEYF, this, &error, 0);
  const int result = iff.parse();
  // Only a failure no handler has described gets this general text. The name in it is still empty
  // if the form broke before its HEAD was read.
  if (result != 0 && error.empty()) error = std::string("Model '") + iff.getName() + "': marker '" + name + "' is damaged";
  return result == 0 && error.empty();
}

matrix4 Marker::getTransform(float t) const {
  matrix4 out;
  MarkerAnimation::update(t, translation, rotation, out);
  return out;
}

int Marker::HandleHEAD(IFF* iff, IFFChunk* chunk, void* context, void* error) {
  Marker& marker = *static_cast<Marker*>(context);
  // Two 4-byte values are read and thrown away; without that read the six 8-byte numbers after
  // them would start 8 bytes too early.
  uint32_t skipped[2];
  float position[3], angles[3];
  if (!chunk->read(marker.name) || !chunk->read(marker.parentName) || !chunk->read(skipped, 2, 4))
    return fail(iff, error, marker, "the head is cut short");
  for (float& value : position)
    if (!readDouble(chunk, value)) return fail(iff, error, marker, "the head is cut short");
  for (float& value : angles)
    if (!readDouble(chunk, value)) return fail(iff, error, marker, "the head is cut short");
  if (iff->chunkRemain() != 0) return fail(iff, error, marker, "the head is longer than its fields");
  // Checked before the rest fields are written, so a bad number never reaches restPosition,
  // restRotation or restTransform.
  if (!allFinite(position, 3) || !allFinite(angles, 3))
    return fail(iff, error, marker, "the head's position or rotation is not a finite number");
  marker.restPosition = vector3(position[0], position[1], position[2]);
  marker.restRotation = vector3(angles[0], angles[1], angles[2]);
  marker.restTransform = matrix4(matrix3().MakeRotateXYZ(-angles[0], -angles[1], -angles[2]), marker.restPosition);
  return 0;
}

int Marker::HandleKEYF(IFF* iff, IFFChunk*, void* marker, void* error) {
  // The curve handler is registered only inside this form, with the marker and error string passed
  // on unchanged.
  iff->addHandler(kANIM, HandleANIM, marker, error, 0);
  const int result = iff->parse();
  // A recorded message counts as failure even if the parse itself returned success.
  return static_cast<std::string*>(error)->empty() ? result : IFF_PARSE_ERROR;
}

int Marker::HandleANIM(IFF* iff, IFFChunk* chunk, void* context, void* error) {
  Marker& marker = *static_cast<Marker*>(context);
  std::string channel;
  uint32_t count = 0;
  if (!chunk->read(channel) || !chunk->read(&count, 1, 4)) return fail(iff, error, marker, "a curve is cut short");
  // The keys and the two infinity modes must fill the rest of the chunk exactly.
  const int remain = iff->chunkRemain();
  // The product is taken in 64 bits: a count of 0x08000000 times 32 would wrap to 0 in 32 bits and
  // pass for an empty curve. Two keys need exactly 2 * 32 + 8 = 72 remaining bytes. Testing for 8
  // first keeps the subtraction from going negative.
  if (remain < 8 || static_cast<uint64_t>(count) * kKeyBytes != static_cast<uint64_t>(remain - 8))
    return fail(iff, error, marker, ("curve '" + channel + "' does not hold its " + std::to_string(count) + " keys").c_str());
  // Held by a unique_ptr so that each early return below frees the curve; release() gives it up
  // only when it is attached.
  auto curve = std::make_unique<AnimCurve>();
  for (uint32_t i = 0; i < count; ++i) {
    float time = 0.0f, value = 0.0f, tangents[4];
    if (!readDouble(chunk, time) || !readDouble(chunk, value) || !chunk->read(tangents, 4, 4))
      return fail(iff, error, marker, "a curve is cut short");
    curve->addKey(time, value, tangents[0], tangents[1], tangents[2], tangents[3]);
  }
  // The order is checked once all keys are in; the answer is the index of the first bad key, or
  // negative when there is none.
  if (const int bad = curve->firstKeyOutOfOrder(); bad >= 0)
    return fail(iff, error, marker,
                ("curve '" + channel + "': key " + std::to_string(bad) + " is not finite or comes before the key before it")
                    .c_str());
  uint32_t modes[2];
  if (!chunk->read(modes, 2, 4)) return fail(iff, error, marker, "a curve is cut short");
  curve->setPreInfinity(static_cast<EtInfinityType>(modes[0]));
  curve->setPostInfinity(static_cast<EtInfinityType>(modes[1]));
  // The channel number less the X channel of its group is the component index, so the channel two
  // after kChannelTranslateX attaches as component 2.
  const int target = curve->setChannelByName(channel.c_str());
  // A curve of any other channel drives nothing and is dropped.
  if (target >= kChannelTranslateX && target <= kChannelTranslateZ)
    marker.translation.attachCurve(static_cast<unsigned>(target - kChannelTranslateX), curve.release());
  else if (target >= kChannelRotateX && target <= kChannelRotateZ)
    marker.rotation.attachCurve(static_cast<unsigned>(target - kChannelRotateX), curve.release());
  return 0;
}

}  // namespace MarkerNamespace

RenderModel::RenderModel(const HierarchyStatic* hierarchy) : m_hierarchy(hierarchy) {}

RenderModel::~RenderModel() = default;

// No error string is passed, because HandleMRKR writes to the model's own m_error.
void RenderModel::addParseHandlers(IFF& iff, RenderModel* model) { iff.addHandler(kMRKR, IFF_FORM, HandleMRKR, model, nullptr, 0); }

int RenderModel::HandleMRKR(IFF* iff, IFFChunk*, void* context, void*) {
  RenderModel& model = *static_cast<RenderModel*>(context);
  // The marker's id is its position in this list, so file order decides the ids. It is added
  // before loading and stays in the list even if the load fails; m_error tells of that.
  model.m_markers.push_back(std::make_unique<MarkerNamespace::Marker>());
  return model.m_markers.back()->load(*iff, model.m_error) ? 0 : IFF_PARSE_ERROR;
}

const MarkerNamespace::Marker* RenderModel::getMarker(int id) const {
  // Joint ids from findMarker lie beyond the marker count and give null here, which the transform
  // getters turn into the identity.
  return id >= 0 && id < getMarkerCount() ? m_markers[static_cast<size_t>(id)].get() : nullptr;
}

int RenderModel::getMarkerParentID(int id) const {
  const MarkerNamespace::Marker* marker = getMarker(id);
  return marker != nullptr ? marker->parentId : -1;
}

void RenderModel::getMarkerTransform(int id, matrix4& out) const {
  const MarkerNamespace::Marker* marker = getMarker(id);
  out = marker != nullptr ? marker->restTransform : matrix4::ident;
}

void RenderModel::getMarkerTransform(int id, float t, matrix4& out) const {
  const MarkerNamespace::Marker* marker = getMarker(id);
  if (marker != nullptr)
    MarkerAnimation::update(t, marker->translation, marker->rotation, out);
  else
    out = matrix4::ident;
}

int RenderModel::findMarker(const char* name) const {
  // Any name beginning with '0' means no marker, not just "0" itself.
  if (name == nullptr || name[0] == '0') return -1;
  const int markers = getMarkerCount();
  const int joints = m_hierarchy != nullptr ? static_cast<int>(m_hierarchy->getJointList().size()) : 0;
  // Tested before the lists, so a marker actually called "random" cannot be found by name. With 3
  // markers and 5 joints the pick is among 8 ids; the size test avoids a division by zero when
  // there are none.
  if (strimatch(name, "random")) return markers + joints > 0 ? StdRand() % (markers + joints) : -1;
  for (int i = 0; i < markers; ++i) {
    if (strimatch(m_markers[static_cast<size_t>(i)]->name.c_str(), name)) return i;
  }
  for (int i = 0; i < joints; ++i) {
    // With 3 markers, joint 2 answers id 5. Markers are searched first and hide a joint of the
    // same name.
    if (strimatch(m_hierarchy->getJointList()[static_cast<size_t>(i)]->getName().c_str(), name)) return markers + i;
  }
  return -1;
}

int RenderModel::findEffectAnimation(const char* name) const {
  if (name == nullptr || name[0] == '0') return -1;
  for (size_t i = 0; i < m_animations.size(); ++i) {
    if (strimatch(m_animations[i]->name.c_str(), name)) return static_cast<int>(i);
  }
  return -1;
}

const EffectAnimation* RenderModel::getEffectAnimation(int index) const {
  return index >= 0 && index < getEffectAnimationCount() ? m_animations[static_cast<size_t>(index)].get() : nullptr;
}

bool RenderModel::readAnimation(LuaConfig& lua, EffectAnimation* animation) {
  std::string name, parent;
  float length = 0.0f, minimum = 0.0f, maximum = 0.0f;
  bool loop = false;
  lua.GetString("name", name);
  lua.GetFloat("length", length);
  lua.GetBool("loop", loop);
  lua.GetString("parent", parent);
  lua.GetFloat("minimum", minimum);
  lua.GetFloat("maximum", maximum);
  animation->name = name;
  animation->length = length;
  animation->inverseLength = 1.0f / length;
  animation->loop = loop;
  animation->parentName = parent;
  animation->minimum = minimum;
  animation->maximum = maximum;
  std::vector<std::string> markers;
  lua.GetStringArray("markers", markers);
  for (const std::string& marker : markers) {
    // Resolved once, at load: "random" here picks one id that every object sharing the model then
    // uses. A name that matches nothing is left out without failing the script.
    const int id = findMarker(marker.c_str());
    if (id != -1) animation->addMarker(id);
  }
  return true;
}

bool RenderModel::loadEffectAnimations(LuaConfig& lua) {
  if (lua.GetType("animations") != LuaConfig::LT_TABLE) return false;
  lua.PushTable("animations");
  const int count = lua.CountEntry();
  bool ok = true;
  for (int i = 1; i <= count && ok; ++i) {
    // A bad entry ends the reading, but the animations before it stay in the model.
    if (!pushEntry(lua, i)) {
      ok = false;
      break;
    }
    auto animation = std::make_unique<EffectAnimation>();
    readAnimation(lua, animation.get());
    m_animations.push_back(std::move(animation));
    lua.PopTable();
  }
  // Balances the push of "animations" on the failing path too, so the caller finds its own table
  // current again.
  lua.PopTable();
  return ok;
}

bool RenderModel::readEvents(LuaConfig& lua, std::string& why) {
  if (lua.GetType("effects") != LuaConfig::LT_TABLE) {
    why = "it has no table 'effects'";
    return false;
  }
  lua.PushTable("effects");
  const bool animations = loadEffectAnimations(lua);
  // Linking waits until the whole list is read, so a child may stand before its parent in the
  // script. It also runs after a failed read, to connect the animations that were kept. The raw
  // child pointers survive growth of the vector because each animation is allocated on its own.
  for (const auto& animation : m_animations) {
    if (animation->parentName.empty()) continue;
    const int parent = findEffectAnimation(animation->parentName.c_str());
    if (parent >= 0) m_animations[static_cast<size_t>(parent)]->addChild(animation.get());
  }
  if (!animations) {
    lua.PopTable();
    why = "'effects.animations' is no list of tables";
    return false;
  }
  if (lua.GetType("events") != LuaConfig::LT_TABLE) {
    lua.PopTable();
    why = "it has no table 'effects.events'";
    return false;
  }
  lua.PushTable("events");
  const int count = lua.CountEntry();
  // One record serves all entries: addEvent stores a copy, and clearParams below keeps an entry's
  // parameters from leaking into the next.
  AnimEventData data;
  bool ok = true;
  for (int i = 1; i <= count; ++i) {
    if (!pushEntry(lua, i)) {
      why = "'effects.events' entry " + std::to_string(i) + " is no table";
      ok = false;
      break;
    }
    const bool read = ReadEvent(lua, data);
    // Popped before the result is looked at, so the entry's table is gone on both paths.
    lua.PopTable();
    if (!read) {
      why = "'effects.events' entry " + std::to_string(i) + " holds a parameter that is no pair of strings";
      ok = false;
      break;
    }
    m_events.addEvent(data);
    PrecacheFX(data);
    data.clearParams();
  }
  // First "events", then "effects"; the loop's breaks arrive here as well.
  lua.PopTable();
  lua.PopTable();
  return ok;
}

bool RenderModel::loadEvents(const char* path) {
  // Emptied before the path is tested, so a null path also clears the events, without a trace.
  m_events.reset();
  if (path == nullptr) return false;
  LuaConfig lua("renderModelEvents");
  std::string why;
  bool ok;
  if (!lua.LoadFile(path)) {
    why = "it cannot be loaded";
    ok = false;
  } else {
    ok = readEvents(lua, why);
  }
  if (!ok) dbTracef("Render model events '%s': %s; the model keeps what was read", path, why.c_str());
  return ok;
}

bool ReadEvent(LuaConfig& lua, AnimEventData& data) {
  const int count = lua.CountEntry();
  for (int i = 1; i <= count; ++i) {
    std::vector<std::string> pair;
    const std::string key = std::to_string(i);
    // The type is tested before the array is read, and exactly two strings are required. Pairs
    // added before a bad one remain in data, which the caller must then discard.
    if (lua.GetType(key.c_str()) != LuaConfig::LT_TABLE || !lua.GetStringArray(key.c_str(), pair) || pair.size() != 2)
      return false;
    data.addParam(pair[0].c_str(), pair[1].c_str());
  }
  return true;
}

int GetRandomMarkerList(const char* list, std::vector<std::string>& names, int max) {
  names.clear();
  if (list == nullptr) return 0;
  // strnlen stops at 1023, so a longer list is cut there, possibly in the middle of a name.
  const std::string text(list, strnlen(list, 1023));
  size_t start = 0;
  // For "a,,b" the pieces start at 0, 2 and 3; the middle one is empty and skipped, giving "a" and
  // "b". After the last piece start becomes 5, past the length of 4, and the loop ends. Spaces
  // around commas stay part of the names.
  while (start <= text.size() && static_cast<int>(names.size()) < max) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) names.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return static_cast<int>(names.size());
}

void PrecacheFX(const AnimEventData& data) {
  const char* fx = data.findParam("fx");
  if (fx != nullptr && fx[0] != '\0') {
    std::vector<std::string> names;
    GetRandomMarkerList(fx, names, kMaxFxNames);
    for (const std::string& name : names) {
      s_upCalls.precacheEffectType(name.c_str());
      s_upCalls.precacheEffectLOD(name.c_str());
    }
  }
  const char* sound = data.findParam("sound");
  if (sound != nullptr && sound[0] != '\0') {
    // A sound "hit" becomes "data:sound/sfx/etg/hit"; nothing else is added to the name.
    const std::string path = std::string(kSoundFolder) + "/" + sound;
    s_upCalls.precacheSoundPatch(path.c_str());
  }
}

void renderModelFillUpCalls(WorldUpCalls& world) {
  // The model is handed out as a bare pointer and nothing here keeps it, so deleting it falls to
  // the receiving side. The hierarchy is only referenced and has to outlive the model.
  world.createRenderModel = [](const HierarchyStatic* hierarchy) -> StaticRenderModel* { return new RenderModel(hierarchy); };
}
