/*
 * Gives level files their Lua functions for filling the world and setting its look.
 * LuaLoadLevelLib binds the functions to a level's state; their arguments are checked, then passed
 * to the world or to slots of the LevelCalls table that other parts of the game fill. Between
 * beginBuild and endBuild, s_build names the running state, so failLoad can record the first
 * failure and stop the calling chunk. The DtmLoad functions fail the load when a slot they need is
 * empty, because each copy of a game must build the same world.
 */
#include "game/script/levels/lualoadlevel.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "app/gamesettings.h"
#include "core/debug.h"
#include "core/math/matrix.h"
#include "game/script/levels/levelcalls.h"
#include "game/ships/resource.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/camera/orbitcamera.h"
#include "game/view/scenesetup.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"
#include "lua/luaerror.h"

namespace {

// Shared by the level functions here and by LevelManager, which asks it for the campaign folder.
// Changing it takes a copy from levelCalls() and a call to setLevelCalls.
LevelCalls s_levelCalls;

// The build under way: its state, whose chunk a failure stops, and the first failure.
struct Build {
  LuaConfig* config = nullptr;
  // Empty means that nothing has failed so far; LoadLevel tests exactly this after the chunks have
  // run.
  std::string failure;
};
// Non-null just between beginBuild and endBuild. It is how plain functions called from Lua find
// the state they run in.
Build* s_build = nullptr;

constexpr float kDegreesToRadians = 0.017453292f;

// Fails the level's load with the message and stops the chunk that called.
[[noreturn]] void failLoad(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Does not return, and callers rely on that: addSquadron uses its squadron right after the null
// test without a branch of its own.
void failLoad(const char* format, ...) {
  // Longer messages are cut to 511 characters and a zero by vsnprintf.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  dbTracef("%s", text);
  // Later failures do not overwrite the first, which is the one that explains the rest.
  if (s_build != nullptr && s_build->failure.empty()) s_build->failure = text;
  LuaConfig* config = s_build != nullptr ? s_build->config : nullptr;
  // Without a build there is no Lua state in which to raise the error, so this is fatal.
  if (config == nullptr) dbFatalf("lualoadlevel called outside a level's build: %s", text);
  LuaRaiseError(config->GetState(), "%s", text);
}

// The level file of the build under way, for messages.
const char* levelFile() {
  const LuaConfig* config = s_build != nullptr ? s_build->config : nullptr;
  return config != nullptr ? config->GetName() : "";
}

// Numbers that place, turn or size what a level makes must be finite: NaN or infinity fails
// the load, naming the file, the function and its argument.
void needFinite(const char* function, const char* argument, std::initializer_list<float> values) {
  for (const float value : values)
    if (!std::isfinite(value)) failLoad("%s: %s is not a finite number (%s)", function, argument, levelFile());
}
void needFinite(const char* function, const char* argument, const vector3& v) {
  needFinite(function, argument, {v.x, v.y, v.z});
}

// A deterministic call whose owner this build lacks: every copy must build the same world, so
// the level does not load here.
template <class Slot>
const Slot& needed(const Slot& slot) {
  // Returning the slot lets a caller test and call it in one expression, needed(slot)(arguments);
  // the call is not reached when the slot is empty.
  if (!slot.filled()) failLoad("level needs %s, which this build lacks", slot.name());
  return slot;
}

// Some callers drop the result and use this purely as a check, because the spawn functions they
// call take no world.
Universe& world(const char* function) {
  if (universe == nullptr) failLoad("%s: there is no world to build in", function);
  return *universe;
}

// Three angles in degrees about x, y and z, as the level writes them.
matrix3 rotation(const vector3& degrees) {
  matrix3 m;
  // The signs are turned around for the engine's matrix: a level's 90 degrees about z is passed on
  // as about -1.5708 radians.
  m.MakeRotateXYZ(-degrees.x * kDegreesToRadians, -degrees.y * kDegreesToRadians, -degrees.z * kDegreesToRadians);
  return m;
}

// ---- DtmLoad ------------------------------------------------------------------------------------

void addSquadron(const char* name, const char* type, vector3 position, int player, vector3 rot, unsigned count,
                 bool despawn) {
  // The numbers are checked before anything is created, so a bad one does not leave a half-placed
  // squadron behind.
  needFinite("addSquadron", "position", position);
  needFinite("addSquadron", "rotation", rot);
  Universe& w = world("addSquadron");
  // The world's call takes the player before the count and has no position; placing the ships is
  // left to the formation below.
  Squadron* squadron = needed(worldUpCalls().createSquadron)(name, type, player, count);
  if (squadron == nullptr) failLoad("addSquadron: could not find ship type (%s)", type);
  if (Formation* formation = squadron->getMainFormation()) {
    // The transform must be set first, as the ships then take their places from it. Both steps
    // come before the bounds test, which reads the ships' final positions.
    formation->setTransform(position, rotation(rot));
    formation->setShipsToInitialPositions();
  }
  // The world is an elliptic cylinder about y: ships placed outside it cannot be selected.
  const vector3& outer = w.getWorldBoundsOuter();
  const vector3& centre = w.getWorldBoundsOrigin();
  for (Sob* ship : squadron->getShips()) {
    const vector3 at = ship->getPosition() - centre;
    // Offsets become fractions of the outer bounds. With bounds of (1000, 500, 1000), a ship at
    // offset (800, 0, 700) gives 0.64 + 0.49 = 1.13 and lies outside; one exactly on the edge
    // still counts as inside.
    const float x = at.x / outer.x, y = at.y / outer.y, z = at.z / outer.z;
    if (y > 1.0f || y < -1.0f || x * x + z * z > 1.0f) ship->setLocalFlag(Sob::LocalNotSelectable, true);
  }
  // Woken after placing and flagging, so the squadron does not become active while its ships are
  // still being set up.
  squadron->rouse();
  // The slot is needed just when a level asks for a despawn; other levels load without its owner.
  // The order is given in the name of the player the squadron itself reports.
  if (despawn) needed(s_levelCalls.orderDespawn)(squadron, squadron->getPlayerIndex());
}

void addMissile(const char* type, vector3 position, int player, vector3 rot) {
  needFinite("addMissile", "position", position);
  needFinite("addMissile", "rotation", rot);
  // The slot takes a matrix, so the degrees are converted here. Whether the missile type could be
  // created is not reported back.
  needed(s_levelCalls.createMissile)(type, position, player, rotation(rot));
}

void createSOBGroup(const char* group) { needed(s_levelCalls.createSOBGroup)(group); }

void addToSOBGroup(const char* squadron, const char* group) { needed(s_levelCalls.addToSOBGroup)(squadron, group); }

// Kept with its old parameters so that a level still calling it runs on; it leaves a message and
// creates nothing.
void addResourcePatch(const char*, vector3, float, float, float, float) {
  dbTracef("addResourcePatch is an old unused function! Please use addAstroid, addSalvage or addDustCloud instead!");
}

// A percentage as the spawn functions take it: cut to a whole number.
int32_t wholePercent(float percentage) { return static_cast<int32_t>(percentage); }

void addAsteroid(const char* type, vector3 position, float percentage, float rx, float ry, float rz, int flag) {
  needFinite("addAsteroid", "position", position);
  needFinite("addAsteroid", "percentage", {percentage});
  needFinite("addAsteroid", "rotation", {rx, ry, rz});
  world("addAsteroid");
  // Stays 1 when the setting's text does not begin with a number, since sscanf then writes
  // nothing.
  float factor = 1.0f;
  const GameSettings* settings = GameSettings::Instance();
  // The "resources" setting scales the percentage before it is cut to a whole number: 75 with a
  // setting of 0.5 gives 37.5 and is passed as 37.
  std::sscanf(settings != nullptr ? settings->getSetting("resources", "1") : "1", "%f", &factor);
  SpawnAsteroidRandomRotationSpeed(type, position, vector3::zero, rotation(vector3(rx, ry, rz)),
                                   wholePercent(percentage * factor), flag != 0);
}

void addCamera(const char* name, vector3 target, vector3 eye) {
  needFinite("addCamera", "target", target);
  needFinite("addCamera", "eye", eye);
  // focusPointAdd answers false when the camera could not be added, and the level fails then, like
  // it does for an empty slot.
  if (!focusPointAdd(world("addCamera"), name, target, eye))
    failLoad("level needs the world's focus point list, which this build lacks");
}

// Unlike asteroids, salvage is not scaled by the "resources" setting; its percentage is just cut
// to a whole number, 75.9 to 75.
void addSalvage(const char* type, vector3 position, float percentage, float rx, float ry, float rz, int flag) {
  needFinite("addSalvage", "position", position);
  needFinite("addSalvage", "percentage", {percentage});
  needFinite("addSalvage", "rotation", {rx, ry, rz});
  world("addSalvage");
  SpawnSalvageRandomRotationSpeed(type, position, vector3::zero, rotation(vector3(rx, ry, rz)), wholePercent(percentage),
                                  flag != 0);
}

void addDustCloud(const char* group, const char* type, vector3 position, vector4 colour, float a, float b) {
  needFinite("addDustCloud", "position", position);
  // Position and size are checked but the colour is passed as it comes, since it neither places
  // nor sizes the cloud.
  needFinite("addDustCloud", "size", {a, b});
  // Two failures are kept apart: an empty slot stops the load inside needed(), while a slot
  // answering false means that the type did not spawn.
  if (!needed(s_levelCalls.spawnDustCloud)(group, type, position, colour, a, b))
    failLoad("addDustCloud: could not load dust cloud type (%s)", type);
}

void addNebula(const char* group, const char* type, vector3 position, vector4 colour, float angle, float radius) {
  needFinite("addNebula", "position", position);
  needFinite("addNebula", "angle or radius", {angle, radius});
  if (!needed(s_levelCalls.spawnNebula)(group, type, position, colour, angle, radius))
    failLoad("addNebula: could not load nebula type (%s)", type);
}

void addPoint(const char* name, vector3 position, vector3 rot) {
  needFinite("addPoint", "position", position);
  needFinite("addPoint", "rotation", rot);
  Universe& w = world("addPoint");
  auto* point = new PointNamespace::Point(name, position, true);
  // Turned before it joins the world, so the world receives the point with its final orientation.
  point->setCoordSys(rotation(rot));
  w.addAwakeSob(point);
}

void addSphere(const char* name, vector3 centre, float radius) {
  needFinite("addSphere", "centre", centre);
  needFinite("addSphere", "radius", {radius});
  Universe& w = world("addSphere");
  w.addAwakeSob(new Sphere(name, centre, radius, true));
}

void addAxisAlignBox(const char* name, vector3 centre, float edge) {
  needFinite("addAxisAlignBox", "centre", centre);
  needFinite("addAxisAlignBox", "edge", {edge});
  Universe& w = world("addAxisAlignBox");
  // edge is the full length of a side, so half of it goes each way from the centre: an edge of 10
  // around x = 4 spans -1 to 9.
  const float h = edge * 0.5f;
  w.addAwakeSob(
      new AxisAlignBox(name, centre.x - h, centre.x + h, centre.y - h, centre.y + h, centre.z - h, centre.z + h, true));
}

// Raw: a path name, then volume names as long as the arguments are strings.
int addPath(lua_State* L) {
  // Tests the Lua type itself, so a number is refused as the name although Lua could turn it into
  // text.
  if (lua_type(L, 1) != LUA_TSTRING) failLoad("DtmLoad::addPath : Incorrect type for parameter");
  const Universe& w = world("addPath");
  const std::string name = lua_tostring(L, 1);
  std::vector<vector3> points;
  // Past the last argument lua_type gives LUA_TNONE, which ends the loop; so does the first
  // argument that is not a string, and what follows it is ignored.
  for (int i = 2; lua_type(L, i) == LUA_TSTRING; ++i) {
    // A name with no awake volume is left out without a message, so the path has fewer points than
    // names. The volumes must have been added before this call.
    if (const Volume* volume = FindAwakeVolume(w, lua_tostring(L, i))) points.push_back(volume->getPosition());
  }
  needed(s_levelCalls.addPath)(name.c_str(), points);
  // The count of values returned to Lua: none.
  return 0;
}

// ---- NonDtmLoad ---------------------------------------------------------------------------------

void loadBackground(const char* name) { gameRenderLoadBackground(name); }

// The distance is ignored; the name stays bound so that a chunk calling it does not stop with an
// error.
void setMaxCameraDistance(float) {}

void setSensorsThreshold(float distance, float a, float b) {
  needFinite("setSensorsThreshold", "distance", {distance, a, b});
  // The sensors view never reaches past the farthest the camera goes.
  if (const CameraTuning* tuning = CameraTuning::i(); tuning != nullptr && distance > tuning->distanceMax)
    distance = tuning->distanceMax;
  // The slots on this side are called without needed(), which guards the calls that must have the
  // same effect on every copy of the game.
  s_levelCalls.setSensorsThreshold(distance, a, b);
}

void setSensorsManagerCameraDistances(float minimum, float maximum) {
  needFinite("setSensorsManagerCameraDistances", "distance", {minimum, maximum});
  s_levelCalls.setSensorsManagerCameraDistances(minimum, maximum);
}

bool finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Lets a level write sizes with either sign: -500 is taken as 500. addSquadron divides by the
// outer bounds as lengths.
vector3 absolute(const vector3& v) { return vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

void setWorldBoundsInner(vector3 centre, vector3 size) {
  if (!finite(centre)) failLoad("setWorldBoundsInner: Invalid centre value, check .level file");
  if (!finite(size)) failLoad("setWorldBoundsInner: Invalid inner value, check .level file");
  // Both vectors have passed the finite test by now, so the bounds are not set in part: either
  // centre and size are stored together or the load fails.
  world("setWorldBoundsInner").setWorldBoundsInner(centre, absolute(size));
}

void setWorldBoundsOuter(vector3 centre, vector3 size) {
  needFinite("setWorldBoundsOuter", "centre", centre);
  needFinite("setWorldBoundsOuter", "size", size);
  // addSquadron judges ships by the bounds in force at that moment. Set in NonDetermChunk, they
  // are ready when DetermChunk adds squadrons.
  world("setWorldBoundsOuter").setWorldBoundsOuter(centre, absolute(size));
}

// The last three numbers are accepted so that the call matches what levels write, but just the
// type and position are used.
void addPebble(const char* type, vector3 position, float, float, float) {
  needFinite("addPebble", "position", position);
  s_levelCalls.spawnPebble(type, position);
}

// The leading name is dropped here, unlike for dust clouds and nebulae, which pass their group on.
void addCloud(const char*, const char* type, vector3 position, vector4 colour, float a, float b) {
  needFinite("addCloud", "position", position);
  needFinite("addCloud", "size", {a, b});
  s_levelCalls.spawnCloud(type, position, colour, a, b);
}

void addAmbientSound(const char* patch, vector3 position) {
  needFinite("addAmbientSound", "position", position);
  s_levelCalls.addAmbientSound(patch, position);
}

// The reactive fleet's angles are radians and pass unchanged.
void addReactiveFleetSlot(const char* slot, int player, int hyperspace, vector3 position, float rx, float ry, float rz,
                          const char* shipTypes) {
  needFinite("addReactiveFleetSlot", "position", position);
  needFinite("addReactiveFleetSlot", "rotation", {rx, ry, rz});
  // Lua hands hyperspace over as a number, and any value other than 0 counts as true.
  s_levelCalls.addReactiveFleetSlot(slot, player, hyperspace != 0, position, vector3(rx, ry, rz), shipTypes);
}

void addReactiveFleetResourceSlot(const char* type, vector3 position, float rx, float ry, float rz) {
  needFinite("addReactiveFleetResourceSlot", "position", position);
  needFinite("addReactiveFleetResourceSlot", "rotation", {rx, ry, rz});
  s_levelCalls.addReactiveFleetResourceSlot(type, position, vector3(rx, ry, rz));
}

void setDustCloudAmbient(vector4 colour) { s_levelCalls.setDustCloudAmbient(colour); }
void setNebulaAmbient(vector4 colour) { s_levelCalls.setNebulaAmbient(colour); }
void setFXWind(vector3 wind) {
  needFinite("setFXWind", "wind", wind);
  s_levelCalls.setFXWind(wind);
}

}  // namespace

// Replaces the whole table, so a caller that starts from an empty one clears the slots others have
// filled.
void setLevelCalls(const LevelCalls& calls) { s_levelCalls = calls; }
const LevelCalls& levelCalls() { return s_levelCalls; }

// LuaLibMan is handed this object's own address, so the library has to outlive the states that
// open it; instance() keeps it in a static for that reason.
LuaLoadLevelLib::LuaLoadLevelLib() { LuaLibMan::AddLibrary(kName, this); }

LuaLoadLevelLib& LuaLoadLevelLib::instance() {
  // Built on the first call and not again, so the library is added once however often
  // LevelsInstall and LoadLevel ask for it.
  static LuaLoadLevelLib s_library;
  return s_library;
}

bool LuaLoadLevelLib::Register(LuaConfig& config) {
  config.SetNumber("Race_Ulmoreth", 1);
  config.SetNumber("Race_Droth", 2);
  auto bind = [&](const char* name, auto function, const char* usage) {
    // The function's C++ type goes into Bind along with its name and usage text. The binding
    // object is stored with the state, where DeRegister clears it.
    StoreLuaBindingObj(config, LuaBinding::Bind(&config, name, function, usage));
  };
  // DtmLoad.
  bind("addSquadron", &addSquadron,
       "addSquadron(name, shipType, {x,y,z}, player, {rx,ry,rz}, count, despawn)");
  bind("addMissile", &addMissile, "addMissile(missileType, {x,y,z}, player, {rx,ry,rz})");
  bind("createSOBGroup", &createSOBGroup, "createSOBGroup(groupName)");
  bind("addToSOBGroup", &addToSOBGroup, "addToSOBGroup(squadronName, groupName)");
  bind("addResourcePatch", &addResourcePatch, "addResourcePatch(name, {x,y,z}, a, b, c, d)");
  bind("addAsteroid", &addAsteroid, "addAsteroid(asteroidType, {x,y,z}, percentage, rx, ry, rz, flag)");
  bind("addCamera", &addCamera, "addCamera(name, {target}, {eye})");
  bind("addSalvage", &addSalvage, "addSalvage(salvageType, {x,y,z}, percentage, rx, ry, rz, flag)");
  bind("addDustCloud", &addDustCloud, "addDustCloud(groupName, type, {x,y,z}, {r,g,b,a}, a, b)");
  bind("addNebula", &addNebula, "addNebula(groupName, type, {x,y,z}, {r,g,b,a}, angle, radius)");
  bind("addPoint", &addPoint, "addPoint(name, {x,y,z}, {rx,ry,rz})");
  bind("addSphere", &addSphere, "addSphere(name, {x,y,z}, radius)");
  bind("addAxisAlignBox", &addAxisAlignBox, "addAxisAlignBox(name, {x,y,z}, edge)");
  // Registered as a raw C function because it takes any number of volume names, which a fixed
  // parameter list cannot express.
  config.RegisterCFunc("addPath", &addPath);
  // NonDtmLoad.
  bind("loadBackground", &loadBackground, "loadBackground(name)");
  bind("setMaxCameraDistance", &setMaxCameraDistance, "setMaxCameraDistance(distance)");
  bind("setSensorsThreshold", &setSensorsThreshold, "setSensorsThreshold(distance, a, b)");
  bind("setSensorsManagerCameraDistances", &setSensorsManagerCameraDistances,
       "setSensorsManagerCameraDistances(minimum, maximum)");
  bind("setWorldBoundsInner", &setWorldBoundsInner, "setWorldBoundsInner({centre}, {size})");
  bind("setWorldBoundsOuter", &setWorldBoundsOuter, "setWorldBoundsOuter({centre}, {size})");
  bind("addPebble", &addPebble, "addPebble(pebbleType, {x,y,z}, a, b, c)");
  bind("addCloud", &addCloud, "addCloud(name, cloudType, {x,y,z}, {r,g,b,a}, a, b)");
  bind("addAmbientSound", &addAmbientSound, "addAmbientSound(patchName, {x,y,z})");
  bind("addReactiveFleetSlot", &addReactiveFleetSlot,
       "addReactiveFleetSlot(slotName, player, hyperspace, {x,y,z}, rx, ry, rz, shipTypes)");
  bind("addReactiveFleetResourceSlot", &addReactiveFleetResourceSlot,
       "addReactiveFleetResourceSlot(asteroidType, {x,y,z}, rx, ry, rz)");
  bind("setDustCloudAmbient", &setDustCloudAmbient, "setDustCloudAmbient({r,g,b,a})");
  bind("setNebulaAmbient", &setNebulaAmbient, "setNebulaAmbient({r,g,b,a})");
  bind("setFXWind", &setFXWind, "setFXWind({x,y,z})");
  return true;
}

// addPath has no binding object, so ClearLuaBindingObj does not cover it and it has to be cleared
// by name.
bool LuaLoadLevelLib::DeRegister(LuaConfig& config) {
  ClearLuaBindingObj(config);
  config.ClearFunction("addPath");
  return true;
}

namespace {
// Storage for the one build that can be under way; s_build points here while it runs.
Build s_current;
}  // namespace

void LuaLoadLevelLib::beginBuild(LuaConfig& config) {
  // Overwrites whatever was there, so a new build starts with no failure. Builds cannot nest: a
  // second one would take over from the first.
  s_current = Build{&config, {}};
  s_build = &s_current;
}

std::string LuaLoadLevelLib::endBuild() {
  // From here on, a level function that fails finds no build and ends in dbFatalf.
  s_build = nullptr;
  // The text is moved out before the reset below would clear it.
  std::string failure = std::move(s_current.failure);
  // Drops the pointer to the state as well; the LuaConfig is a local of LoadLevel and is gone once
  // that returns.
  s_current = Build{};
  return failure;
}
