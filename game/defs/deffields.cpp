// The field table of the definition classes and the one setter behind every field.

#include "game/defs/deffields.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "core/localizer.h"
#include "game/defs/defstatics.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/sctobjectload.h"
#include "game/defs/upcalls.h"
#include "game/defs/vr2identify.h"
#include "game/world/itweak.h"
#include "lua/luaconvert.h"
#include "lua/luavector.h"
#include "lua/sct.h"
#include "lua/sctclass.h"
#include "lua/sctglobals.h"

namespace {

// The kind of script value a field accepts. It decides the type test, the default error text and
// whether the number checks run; how the accepted value is stored is a separate choice, made by
// Conv or by a function of the field's own.
enum class ValueType { Real, Sdword, Udword, String, Bool, Colour };

// How a value becomes a member.
enum class Conv {
  Float,           // the number as a float
  Integer,         // truncated toward zero to 32 bits signed
  Unsigned,        // truncated to 32 bits unsigned
  Flag,            // true when the number is greater than 0
  FloatOfInteger,  // truncated toward zero, kept as a float
  Radians,         // degrees to radians
  Cosine,          // the cosine of degrees
  Tangent,         // the tangent of degrees
  TwoPi,           // turns to radians
  Localised,       // a "$<id>" text or the text, as wide text
  Text,            // the text
  TextKeep,        // the text; an empty one leaves the member alone
  Family,          // the index of the named family; an empty name leaves the member alone
  Colour,          // four floats
};

// Pi divided by 180, as a float: 180 degrees become about 3.1415926.
constexpr float kDegreesToRadians = 0.017453292f;

// Declared ahead because the function type below takes a FieldDef, while FieldDef itself holds
// pointers of that function type.
struct FieldDef;
using StoreFn = void (*)(const FieldDef& field, SobStatic& s);

// One row of the table: which script class has the field, what it accepts and how it is stored.
// RunField reads the row for every assignment, so a new field normally needs a row and no new
// setter.
struct FieldDef {
  // Compared as text by solRegisterFields, so it must be spelled exactly as the class name passed
  // there.
  const char* className;     // the script class that has the field
  // Handed to solGetSobStatic with the instance, so that the object is checked against the class
  // that has this field.
  int32_t classTag;          // its script tag
  // The name scripts assign to. It also appears in error messages and is the key by which
  // CheckNumber finds a bound.
  const char* name;
  ValueType type;
  // Called last, after the type and number checks have passed. It gets the row and the object but
  // not the value, which it reads from the Lua stack itself.
  StoreFn store;
  // Used by the Family conversion alone; the other rows hold 0 here, which means nothing for them.
  int32_t list;              // the family list of a family field
  const char* pointerError;  // null: "Invalid type for class pointer"
  const char* valueError;    // null: the type's message
  // The maneuver rows use this to empty their list even when the value is then rejected for its
  // type.
  StoreFn beforeTypeCheck;   // runs before the value's type is tested; null: nothing
};

// The value being assigned: argument 2 of the setter.
constexpr unsigned kValue = 2;

// Lua answers 0 for a value that is no number, nil included, so this cannot tell a bad value from
// a zero; the type test has to come first.
double Number() { return lua_tonumber(gpLuaState, kValue); }
const char* Text() {
  // A missing text becomes an empty one, so callers can look at the first character without
  // testing for null.
  const char* text = sctGetString(kValue);
  return text != nullptr ? text : "";
}

template <class C>
C& As(SobStatic& s, const FieldDef& field) {
  // The class check of the instance makes this hold; a broken table would be the program's.
  C* object = dynamic_cast<C*>(&s);
  // Several rows name a script class whose member lives in another C++ class, so the cast checks
  // the object itself. The dereference below relies on solFail not returning, as the other checks
  // in the file do.
  if (object == nullptr) solFail("%s: the object is of no class that has this field", field.name);
  return *object;
}

template <class C, auto Member, Conv K>
void Store(const FieldDef& field, SobStatic& s) {
  // Class, member and conversion are template arguments, so each row gets a plain function whose
  // address fits the table. The branch is chosen when compiling, and its assertion stops the build
  // if a row pairs a conversion with a member of another type.
  auto& member = As<C>(s, field).*Member;
  using T = std::remove_reference_t<decltype(member)>;
  if constexpr (K == Conv::Float) {
    static_assert(std::is_same_v<T, float>);
    // The number is kept as it is, only narrowed to a float; CheckNumber has already refused
    // infinities and values that are not numbers.
    member = sctGetReal32(kValue);
  } else if constexpr (K == Conv::Integer) {
    static_assert(std::is_same_v<T, int32_t>);
    // The fraction is dropped and not rounded, so 2.9 becomes 2 and -2.7 becomes -2.
    member = LuaBinding::NumberToInt32(Number());
  } else if constexpr (K == Conv::Unsigned) {
    static_assert(std::is_same_v<T, uint32_t>);
    // The unsigned fields that have a bound were already refused when negative; the others are not
    // tested for sign before this conversion.
    member = sctGetUdword(kValue);
  } else if constexpr (K == Conv::Flag) {
    static_assert(std::is_same_v<T, bool>);
    // Anything above 0 counts, so 0.5 is true while 0 and -1 are false. A nil passed to a bool
    // field reads as 0 and stores false.
    member = Number() > 0;
  } else if constexpr (K == Conv::FloatOfInteger) {
    static_assert(std::is_same_v<T, float>);
    // The member is a float but takes whole values only: 3.9 is stored as 3.0.
    member = static_cast<float>(LuaBinding::NumberToInt32(Number()));
  } else if constexpr (K == Conv::Radians) {
    static_assert(std::is_same_v<T, float>);
    // A script value of 90 is stored as about 1.5708. Code that reads the member must not convert
    // it again.
    member = sctGetReal32(kValue) * kDegreesToRadians;
  } else if constexpr (K == Conv::Cosine) {
    static_assert(std::is_same_v<T, float>);
    // The stored cosine of 60 degrees is 0.5, not an angle. From 0 to 180 degrees a larger angle
    // gives a smaller member, so comparisons against it run the other way round.
    member = std::cos(sctGetReal32(kValue) * kDegreesToRadians);
  } else if constexpr (K == Conv::Tangent) {
    static_assert(std::is_same_v<T, float>);
    // The tangent of 45 degrees is 1, and it grows without limit as the angle nears 90, where the
    // result is of no use as a slope.
    member = std::tan(sctGetReal32(kValue) * kDegreesToRadians);
  } else if constexpr (K == Conv::TwoPi) {
    static_assert(std::is_same_v<T, float>);
    // The script gives turns: 2 become about 12.566 radians. With turns per second the member is
    // an angular speed in radians per second.
    member = sctGetReal32(kValue) * 6.2831855f;
  } else if constexpr (K == Conv::Localised) {
    static_assert(std::is_same_v<T, std::wstring>);
    // The buffer holds 1024 wide characters with the terminator, and the same size is passed to
    // the conversion; both must change together. It starts empty so that it is a valid string from
    // the outset.
    wchar_t wide[1024] = L"";
    // An id without a text leaves the given text in the buffer.
    Localizer::ConvertLocIDToLocalized(Text(), wide, 1024);
    member = wide;
  } else if constexpr (K == Conv::Text) {
    static_assert(std::is_same_v<T, std::string>);
    // Unlike TextKeep, an empty text is stored too, which lets a definition clear a name.
    member = Text();
  } else if constexpr (K == Conv::TextKeep) {
    static_assert(std::is_same_v<T, std::string>);
    // An empty text leaves whatever the member held before, such as the default formation, instead
    // of wiping it.
    if (Text()[0] != '\0') member = Text();
  } else if constexpr (K == Conv::Family) {
    static_assert(std::is_same_v<T, int32_t>);
    const char* name = Text();
    // Returning early skips the lookup, so an empty name is no error and the earlier index stays.
    if (name[0] == '\0') return;
    // The row supplies the list, so the ten family fields and the ship's path-finding family share
    // this branch. The lists must be loaded before a definition names a family, since the lookup
    // happens now and only the index is kept.
    const FamilyList& list = FamilyListMgr::instance()->List(static_cast<FamilyListMgr::ListIndex>(field.list));
    const int32_t index = list.FindFamilyIndex(name);
    // An unknown name stops the assignment before the member is written, so a negative index never
    // gets stored from here.
    if (index < 0) solFail("%s", FamilyList::MissingMessage(name).c_str());
    member = index;
  } else if constexpr (K == Conv::Colour) {
    static_assert(std::is_same_v<T, vector4>);
    // The value passed the colour test in TypeOk before this reads it; the four floats replace the
    // member whole.
    member = sctGetColour(kValue);
  }
}

// ---- fields with a conversion of their own ------------------------------------------------------

template <int I>
void ToDistanceFade(const FieldDef&, SobStatic& s) {
  // The index is fixed by the table row, which uses 0, 1 and 2. The member belongs to SobStatic
  // itself, so no cast is needed.
  s.m_toDistanceFade[I] = sctGetReal32(kValue);
}
// The counterpart of the fade distance, with the same three indices. The two are stored
// independently, and nothing here compares them.
template <int I>
void ToDistanceDisappear(const FieldDef&, SobStatic& s) {
  s.m_toDistanceDisappear[I] = sctGetReal32(kValue);
}

// Turns a word into a representation number. An empty text keeps the present value, and an unknown
// word fails with the text that the conversion wrote into error.
void SMRepresentation(const FieldDef&, SobStatic& s) {
  const char* text = Text();
  if (text[0] == '\0') return;
  std::string error;
  const int32_t representation = SobStatic::convertStringToSMRepresentation(text, &error);
  if (representation < 0) solFail("%s", error.c_str());
  s.m_smRepresentation = representation;
}

// Normalises the value, so the member holds 0 or 1 and never another number: 7 is stored as 1.
void VisibleInSecondary(const FieldDef&, SobStatic& s) { s.m_visibleInSecondary = sctGetUdword(kValue) != 0 ? 1 : 0; }

// Both LOD setters call an adding function instead of writing a member, so assigning the field
// twice makes two calls, not one replacement.
void UpLOD(const FieldDef&, SobStatic& s) { s.addUpLOD(sctGetReal32(kValue)); }
void DownLOD(const FieldDef&, SobStatic& s) { s.addDownLOD(sctGetReal32(kValue)); }

// Acceleration and brake times divide speeds: 0 or less would make them endless.
template <auto Member>
void PositiveTime(const FieldDef& field, SobStatic& s) {
  const float value = sctGetReal32(kValue);
  // Written as a negation so that a value that is not a number would fail too. A time of 0 fails,
  // while 0.001 passes, and the member is written only after the test.
  if (!(value > 0.0f)) solFail("%s must be greater than 0 (it is %g)", field.name, static_cast<double>(value));
  As<SobWithMeshStatic>(s, field).*Member = value;
}

const ITweak& Tuning() {
  const ITweak* tweak = ITweak::i();
  // The speed fields below divide by tuning values, so those must be loaded before a definition
  // assigns a speed; otherwise the script stops here with a message.
  if (tweak == nullptr) solFail("the tuning values are not loaded");
  return *tweak;
}

template <auto Member>
void Speed(const FieldDef& field, SobStatic& s) {
  // The script's speed is divided by the formation multiplier: with a multiplier of 2, a speed of
  // 300 is stored as 150. The division happens once, so later changes to the tuning do not reach
  // definitions already loaded.
  As<SobWithMeshStatic>(s, field).*Member = sctGetReal32(kValue) / Tuning().formation.velocityMultiplier;
}

void RotationSpeed(const FieldDef& field, SobStatic& s) {
  // Converts degrees to radians and divides by the turn multiplier. With a multiplier of 1.5, a
  // value of 90 is stored as 60 degrees in radians, about 1.0472.
  As<SobWithMeshStatic>(s, field).m_rotationMaxSpeed =
      sctGetReal32(kValue) * kDegreesToRadians / Tuning().formation.turnVelocityMultiplier;
}

void SpawnShipOnDeath(const FieldDef& field, SobStatic& s) {
  ShipStaticBase& ship = As<ShipStaticBase>(s, field);
  // The name is stored first, whatever the load below finds. An empty text clears it and loads
  // nothing.
  ship.m_spawnShipOnDeath = Text();
  // Loaded now, so that the type exists before any ship dies; a name that loads nothing is not
  // this definition's fault.
  if (!ship.m_spawnShipOnDeath.empty()) staticGet(SobType::Ship, ship.m_spawnShipOnDeath);
}

// The health lost per second of a time to lose it all, with the regeneration the ship must
// also overcome; maxhealth and regentime as assigned so far.
template <auto Member>
void DamageRate(const FieldDef& field, SobStatic& s) {
  // A ship with a maximum health of 1000, a regeneration time of 100 and a damage time of 20 gets
  // 1000 / 20 = 50, plus 1000 / 100 = 10, so 60 per second. The rate is not worked out again when
  // the health or regeneration time is assigned later, so scripts must assign those first.
  ShipStaticBase& ship = As<ShipStaticBase>(s, field);
  const float time = sctGetReal32(kValue);
  float rate = 0.0f;
  // A time of 0 or less means no damage at all, and the rate stays 0. The same test keeps the
  // division from a zero divisor.
  if (time > 0.0f) {
    rate = ship.m_maxHealth / time;
    // A regeneration time of 0 or less adds nothing, which also avoids dividing by it.
    if (ship.m_regenTime > 0.0f) rate += ship.m_maxHealth / ship.m_regenTime;
  }
  ship.*Member = rate;
}

template <int List>
void ClearManeuvers(const FieldDef& field, SobStatic& s) {
  // Runs in the slot before the type test, so each assignment starts from an empty list and
  // replaces the earlier maneuvers instead of adding to them.
  As<ShipStaticBase>(s, field).m_maneuvers[List].clear();
}

template <int List>
void Maneuvers(const FieldDef& field, SobStatic& s) {
  // Appends to a list that ClearManeuvers has just emptied. The list is held by reference, so
  // names already read are in it if a later one fails.
  std::vector<int32_t>& list = As<ShipStaticBase>(s, field).m_maneuvers[List];
  const std::string text = Text();
  size_t start = 0;
  // For "None, Loop" the first pass finds the comma at 4 and stores 0 for "None"; the second
  // starts at 5, skips the blank, and looks up "Loop". Then start is 11, past the size of 10, and
  // the loop ends. Allowing start to equal the size means an empty text still makes one pass, with
  // an empty name.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    // The last name has no comma after it, so the end of the text takes its place.
    if (comma == std::string::npos) comma = text.size();
    size_t first = start;
    while (first < comma && (text[first] == ' ' || text[first] == '\t')) ++first;
    // Blanks and tabs are skipped only in front of a name; those after it stay part of the name
    // that is looked up.
    const std::string name = text.substr(first, comma - first);
    int32_t id = 0;
    // "None" is accepted without asking the game and stores the id 0 set above, so it still takes
    // a place in the list.
    const bool found = name == "None" || defsUpCalls().maneuverId(name.c_str(), &id);
    if (!found) solFail("%s", maneuverNotFoundMessage(name.c_str()).c_str());
    list.push_back(id);
    // Moving past the comma makes start grow on every pass, which guarantees that the loop ends.
    start = comma + 1;
  }
}

void SubSystemType(const FieldDef& field, SobStatic& s) {
  // The keyword is resolved by the game through an up-call, with the subsystem's name passed
  // along. Only a known keyword reaches the member; an unknown one fails with both names in the
  // message.
  SubSystemStatic& subSystem = As<SubSystemStatic>(s, field);
  int32_t type = 0;
  const char* keyword = Text();
  if (!defsUpCalls().subSystemType(keyword, subSystem.getName().c_str(), &type))
    solFail("Unknown Subsystem type '%s' on ship/subsystem '%s'", keyword, subSystem.getName().c_str());
  subSystem.m_type = type;
}

void TypeString(const FieldDef& field, SobStatic& s) {
  SubSystemStatic& subSystem = As<SubSystemStatic>(s, field);
  // Text and id are written together, the id from the text just stored. Code that changes one
  // without the other would leave them naming different types.
  subSystem.m_typeString = Text();
  subSystem.m_typeStringId = Vr2Identify::GetSobStaticId(subSystem.m_typeString);
}


template <auto Member>
void EffectName(const FieldDef& field, SobStatic& s) {
  // The name is held by reference, so the effect is precached from the text as stored in the
  // definition, at the time the script is read. An empty name is passed on as well.
  std::string& name = As<DustCloudStatic>(s, field).*Member;
  name = Text();
  defsUpCalls().precacheEffect(name.c_str());
}

// A bool field that stores 1 for any number but 0.
void DustCloudDamageMultiplier(const FieldDef& field, SobStatic& s) {
  // The result is a factor, either 0 or 1, though the field takes a bool. The nebula class has a
  // field of the same name that keeps the number itself.
  As<DustCloudStatic>(s, field).m_damageMultiplier = Number() != 0 ? 1.0f : 0.0f;
}

// ---- the table ----------------------------------------------------------------------------------

#define FIELD(cls, name, type, conv, prog, member) \
  {#cls, ST_##cls, name, ValueType::type, &Store<prog, &prog::member, Conv::conv>, 0, nullptr, nullptr, nullptr}
// As FIELD, with error texts of the row's own. In both, cls is the class scripts see and prog is
// the C++ class holding the member; the two can differ, as for ShipStatic fields stored in
// ShipStaticBase or SobWithMeshStatic.
#define FIELD_MSG(cls, name, type, conv, prog, member, pointerError, valueError)                                 \
  {#cls, ST_##cls, name, ValueType::type, &Store<prog, &prog::member, Conv::conv>, 0, pointerError, valueError, \
   nullptr}
// A row for a family name. The list argument is the enumerator in FamilyListMgr whose names are
// valid for it; the member must be an int32_t of SobStatic.
#define FAMILY(cls, name, list, member) \
  {#cls, ST_##cls, name, ValueType::String, &Store<SobStatic, &SobStatic::member, Conv::Family>, FamilyListMgr::list, nullptr, nullptr, nullptr}
// A row with a storing function of its own, for fields that need a check, a lookup or more than
// one member. The type is still tested before that function runs.
#define OWN(cls, name, type, fn, pointerError, valueError) \
  {#cls, ST_##cls, name, ValueType::type, fn, 0, pointerError, valueError, nullptr}
// The one macro that fills the slot before the type check. Both functions are built for the same
// list, so a row cannot clear one list and fill another.
#define MANEUVERS(name, list)                                                                              \
  {"ShipStatic", ST_ShipStatic, name, ValueType::String, &Maneuvers<ShipStaticBase::list>, 0, nullptr, nullptr, \
   &ClearManeuvers<ShipStaticBase::list>}

// Each row's position is also its setter's number, so rows can be reordered freely but the array
// must stay a compile-time-sized one. The same field name may appear under several classes, such
// as "mass" or "pixelColour"; the pair of class and name tells them apart.
const FieldDef kFields[] = {
    // SobStatic
    FIELD_MSG(SobStatic, "displayedName", String, Localised, SobStatic, m_displayedName,
              "solSetDisplayedName: Invalid type for class pointer", "solSetDisplayedName: Invalid type for displayedName"),
    FIELD_MSG(SobStatic, "sobDescription", String, Localised, SobStatic, m_sobDescription,
              "solSetSobDescription: Invalid type for class pointer", "solSetSobDescription: Invalid type for sobDescription"),
    FIELD_MSG(SobStatic, "blobName", String, Localised, SobStatic, m_blobName,
              "solSetBlobName: Invalid type for class pointer", "solSetBlobName: Invalid type for blobName"),
    FIELD_MSG(SobStatic, "blobNamePriority", Real, Float, SobStatic, m_blobNamePriority,
              "solSetBlobNamePriority: Invalid type for class pointer", "solSetBlobNamePriority: Invalid type for blobNamePriority"),
    FIELD(SobStatic, "maxhealth", Real, Float, SobStatic, m_maxHealth),
    FIELD(SobStatic, "regentime", Real, Float, SobStatic, m_regenTime),
    FIELD(SobStatic, "minRegenTime", Real, Float, SobStatic, m_minRegenTime),
    FIELD(SobStatic, "sobDieTime", Real, Float, SobStatic, m_sobDieTime),
    FIELD(SobStatic, "deadSobFadeTime", Real, Float, SobStatic, m_deadSobFadeTime),
    FIELD_MSG(SobStatic, "TOIcon", String, Text, SobStatic, m_toIcon,
              "solSetTOIcon: Invalid type for class pointer", "solSetTOIcon: Invalid type for tacticalIcon"),
    FIELD(SobStatic, "TOScale", Real, Float, SobStatic, m_toScale),
    OWN(SobStatic, "TODistanceFade0", Real, &ToDistanceFade<0>, nullptr, nullptr),
    OWN(SobStatic, "TODistanceDisappear0", Real, &ToDistanceDisappear<0>, nullptr, nullptr),
    OWN(SobStatic, "TODistanceFade1", Real, &ToDistanceFade<1>, nullptr, nullptr),
    OWN(SobStatic, "TODistanceDisappear1", Real, &ToDistanceDisappear<1>, nullptr, nullptr),
    OWN(SobStatic, "TODistanceFade2", Real, &ToDistanceFade<2>, nullptr, nullptr),
    OWN(SobStatic, "TODistanceDisappear2", Real, &ToDistanceDisappear<2>, nullptr, nullptr),
    FIELD(SobStatic, "TOGroupScale", Real, Float, SobStatic, m_toGroupScale),
    FIELD(SobStatic, "TOGroupMergeSize", Real, Float, SobStatic, m_toGroupMergeSize),
    FIELD(SobStatic, "mouseOverMinFadeSize", Real, Float, SobStatic, m_mouseOverMinFadeSize),
    FIELD(SobStatic, "mouseOverMaxFadeSize", Real, Float, SobStatic, m_mouseOverMaxFadeSize),
    FIELD(SobStatic, "healthBarStyle", Real, Integer, SobStatic, m_healthBarStyle),
    FIELD(SobStatic, "nlips", Real, Float, SobStatic, m_nlips),
    FIELD(SobStatic, "nlipsRange", Real, Float, SobStatic, m_nlipsRange),
    FIELD(SobStatic, "nlipsFar", Real, Float, SobStatic, m_nlipsFar),
    FIELD(SobStatic, "nlipsFarRange", Real, Float, SobStatic, m_nlipsFarRange),
    OWN(SobStatic, "SMRepresentation", String, &SMRepresentation, nullptr, nullptr),
    FIELD(SobStatic, "meshRenderLimit", Real, Float, SobStatic, m_meshRenderLimit),
    FIELD(SobStatic, "dotRenderLimit", Real, Float, SobStatic, m_dotRenderLimit),
    OWN(SobStatic, "visibleInSecondary", Bool, &VisibleInSecondary, nullptr, "Invalid type - must be real number"),
    FIELD(SobStatic, "minimumZoomFactor", Real, Float, SobStatic, m_minimumZoomFactor),
    FIELD(SobStatic, "selectionLimit", Real, Float, SobStatic, m_selectionLimit),
    FIELD(SobStatic, "preciseSelectionLimit", Real, Float, SobStatic, m_preciseSelectionLimit),
    FIELD(SobStatic, "preciseATILimit", Real, Float, SobStatic, m_preciseATILimit),
    FIELD(SobStatic, "selectionSizeMin", Real, Float, SobStatic, m_selectionSizeMin),
    FIELD(SobStatic, "selectionSizeMax", Real, Float, SobStatic, m_selectionSizeMax),
    FIELD(SobStatic, "minLOD", Real, Float, SobStatic, m_minLOD),
    FIELD(SobStatic, "detailLevel", Real, Float, SobStatic, m_detailLevel),
    FIELD(SobStatic, "selectionPriority", Real, FloatOfInteger, SobStatic, m_selectionPriority),
    FIELD(SobStatic, "relativeMoveFactor", Real, Float, SobStatic, m_relativeMoveFactor),
    FAMILY(SobStatic, "BuildFamily", Build, m_buildFamily),
    FAMILY(SobStatic, "AttackFamily", Attack, m_attackFamily),
    FAMILY(SobStatic, "DockFamily", Dock, m_dockFamily),
    FAMILY(SobStatic, "AvoidanceFamily", Avoidance, m_avoidanceFamily),
    FAMILY(SobStatic, "CollisionFamily", Collision, m_collisionFamily),
    FAMILY(SobStatic, "DisplayFamily", Display, m_displayFamily),
    FAMILY(SobStatic, "AutoFormationFamily", AutoFormation, m_autoFormationFamily),
    FAMILY(SobStatic, "ArmourFamily", Armour, m_armourFamily),
    FAMILY(SobStatic, "UnitCapsFamily", UnitCapsFamily, m_unitCapsFamily),
    FAMILY(SobStatic, "UnitCapsShipType", UnitCapsShipType, m_unitCapsShipType),
    FIELD_MSG(SobStatic, "goblinsOff", Real, Float, SobStatic, m_goblinsOff,
              "solSetgoblinsOff: Invalid type for class pointer", "solSetgoblinsOff: Invalid type for goblinsOff"),
    FIELD_MSG(SobStatic, "goblinsStartFade", Real, Float, SobStatic, m_goblinsStartFade,
              "solSetgoblinsStartFade: Invalid type for class pointer", "solSetgoblinsStartFade: Invalid type for goblinsStartFade"),
    OWN(SobStatic, "upLOD", Real, &UpLOD, "solSetUpLOD: Invalid type for class pointer", "solSetUpLOD: Invalid type for add LOD up"),
    OWN(SobStatic, "downLOD", Real, &DownLOD, "solSetDownLOD: Invalid type for class pointer", "solSetDownLOD: Invalid type for add LOD down"),
    FIELD_MSG(SobStatic, "canHaveFog", Bool, Flag, SobStatic, m_canHaveFog,
              "solSetCanHaveFog: Invalid type for class pointer", "solSetCanHaveFog: Invalid type for set canHaveFog"),
    FIELD_MSG(SobStatic, "canHaveShadows", Bool, Flag, SobStatic, m_canHaveShadows,
              "solSetCanHaveShadows: Invalid type for class pointer", "solSetCanHaveShadows: Invalid type for canHaveShadows"),
    FIELD_MSG(SobStatic, "canBlink", Bool, Flag, SobStatic, m_canBlink,
              "solSetCanBlink: Invalid type for class pointer", "solSetCanBlink: Invalid type for canBlink"),
    FIELD_MSG(SobStatic, "alternativeHyperspaceV", String, Text, SobStatic, m_alternativeHyperspaceV,
              "solSetAlternativeHyperspaceEffectV: Invalid type for class pointer",
              "solSetAlternativeHyperspaceEffectV: Invalid type for alternative hyperspace effect visual"),
    FIELD_MSG(SobStatic, "alternativeHyperspaceA", String, Text, SobStatic, m_alternativeHyperspaceA,
              "solSetAlternativeHyperspaceEffectA: Invalid type for class pointer",
              "solSetAlternativeHyperspaceEffectA: Invalid type for alternative hyperspace effect audio"),
    FIELD_MSG(SobStatic, "alternativeHyperspaceTime", Real, Float, SobStatic, m_alternativeHyperspaceTime,
              "solSetAlternativeHyperspaceEffectTime: Invalid type for class pointer",
              "solSetAlternativeHyperspaceEffectTime: Invalid type for alternative hyperspace effect time"),
    FIELD_MSG(SobStatic, "alwaysInRenderList", Bool, Flag, SobStatic, m_alwaysInRenderList,
              "solSetAlwaysInRenderList: Invalid type for class pointer", "solSetAlwaysInRenderList: Invalid type for bool"),
    FIELD(SobStatic, "battleScarMaxTriBase", Real, Integer, SobStatic, m_battleScarMaxTriBase),
    FIELD(SobStatic, "battleScarMaxTriInc", Real, Integer, SobStatic, m_battleScarMaxTriInc),
    FIELD(SobStatic, "SMHighlightDistMin", Real, Float, SobStatic, m_smHighlightDistMin),
    FIELD(SobStatic, "SMHighlightDistMax", Real, Float, SobStatic, m_smHighlightDistMax),

    // SobRigidBodyStatic, SobPointMassStatic
    FIELD(SobRigidBodyStatic, "mass", Real, Float, SobRigidBodyStatic, m_mass),
    FIELD(SobPointMassStatic, "mass", Real, Float, SobPointMassStatic, m_mass),

    // SobWithMeshStatic
    OWN(SobWithMeshStatic, "thrusterAccelTime", Real, &PositiveTime<&SobWithMeshStatic::m_thrusterAccelTime>, nullptr, nullptr),
    OWN(SobWithMeshStatic, "mainEngineAccelTime", Real, &PositiveTime<&SobWithMeshStatic::m_mainEngineAccelTime>, nullptr, nullptr),
    OWN(SobWithMeshStatic, "rotationAccelTime", Real, &PositiveTime<&SobWithMeshStatic::m_rotationAccelTime>, nullptr, nullptr),
    OWN(SobWithMeshStatic, "thrusterBrakeTime", Real, &PositiveTime<&SobWithMeshStatic::m_thrusterBrakeTime>, nullptr, nullptr),
    OWN(SobWithMeshStatic, "mainEngineBrakeTime", Real, &PositiveTime<&SobWithMeshStatic::m_mainEngineBrakeTime>, nullptr, nullptr),
    OWN(SobWithMeshStatic, "rotationBrakeTime", Real, &PositiveTime<&SobWithMeshStatic::m_rotationBrakeTime>, nullptr, nullptr),
    OWN(SobWithMeshStatic, "thrusterMaxSpeed", Real, &Speed<&SobWithMeshStatic::m_thrusterMaxSpeed>, nullptr, nullptr),
    OWN(SobWithMeshStatic, "mainEngineMaxSpeed", Real, &Speed<&SobWithMeshStatic::m_mainEngineMaxSpeed>, nullptr, nullptr),
    OWN(SobWithMeshStatic, "rotationMaxSpeed", Real, &RotationSpeed, nullptr, nullptr),
    FIELD_MSG(SobWithMeshStatic, "accelerationAngle", Real, Cosine, SobWithMeshStatic, m_accelerationAngle,
              "solSetaccelerationAngle: Invalid type for class pointer", "solSetaccelerationAngle: Invalid type for accelerationAngle"),
    FIELD(SobWithMeshStatic, "pixelColour", Colour, Colour, SobWithMeshStatic, m_pixelColour),
    FIELD(SobWithMeshStatic, "tumbleStaticX", Real, Radians, SobWithMeshStatic, m_tumbleStaticX),
    FIELD(SobWithMeshStatic, "tumbleStaticY", Real, Radians, SobWithMeshStatic, m_tumbleStaticY),
    FIELD(SobWithMeshStatic, "tumbleStaticZ", Real, Radians, SobWithMeshStatic, m_tumbleStaticZ),
    FIELD(SobWithMeshStatic, "tumbleDynamicX", Real, Radians, SobWithMeshStatic, m_tumbleDynamicX),
    FIELD(SobWithMeshStatic, "tumbleDynamicY", Real, Radians, SobWithMeshStatic, m_tumbleDynamicY),
    FIELD(SobWithMeshStatic, "tumbleDynamicZ", Real, Radians, SobWithMeshStatic, m_tumbleDynamicZ),
    FIELD(SobWithMeshStatic, "tumbleSpecialDynamicX", Real, Radians, SobWithMeshStatic, m_tumbleSpecialDynamicX),
    FIELD(SobWithMeshStatic, "tumbleSpecialDynamicY", Real, Radians, SobWithMeshStatic, m_tumbleSpecialDynamicY),
    FIELD(SobWithMeshStatic, "tumbleSpecialDynamicZ", Real, Radians, SobWithMeshStatic, m_tumbleSpecialDynamicZ),

    // MissileStatic
    FIELD(MissileStatic, "targetAngle", Real, Tangent, MissileStatic, m_targetAngle),
    FIELD(MissileStatic, "spiralsPerSecondMin", Real, TwoPi, MissileStatic, m_addedAngleMin),
    FIELD(MissileStatic, "spiralsPerSecondMax", Real, TwoPi, MissileStatic, m_addedAngleMax),
    FIELD(MissileStatic, "clusterDistance", Real, Float, MissileStatic, m_clusterSeparationDistance),
    FIELD(MissileStatic, "numberSubMunitions", Udword, Unsigned, MissileStatic, m_numberOfClusterMunitionsToSpawn),
    FIELD_MSG(MissileStatic, "weaponName", String, Text, MissileStatic, m_weaponName,
              "solSetMissileWeaponName: Invalid type for class pointer", "solSetMissileWeaponName: Invalid type for weapon name"),
    FIELD_MSG(MissileStatic, "subMunitionName", String, Text, MissileStatic, m_subMunitionName,
              "solSetSubMunitionName: Invalid type for class pointer", "solSetSubMunitionName: Invalid type for sub munition name"),
    FIELD(MissileStatic, "lifeTime", Real, Float, MissileStatic, m_lifeTime),
    FIELD(MissileStatic, "detectionDistance", Real, Float, MissileStatic, m_detectionDistance),
    FIELD(MissileStatic, "launchTime", Real, Float, MissileStatic, m_launchTime),
    FIELD(MissileStatic, "proximityDetonationDist", Real, Float, MissileStatic, m_proximityDetonationDistance),
    FIELD(MissileStatic, "clusterAngle", Real, Radians, MissileStatic, m_clusterRadiansAngle),
    FIELD(MissileStatic, "slowdownFactor", Real, Float, MissileStatic, m_slowdownFactor),
    FIELD_MSG(MissileStatic, "accelerationAngle", Real, Cosine, MissileStatic, m_cosAccelerationAngle, nullptr,
              "Cannot read the acceleration angle! Must be a real number"),
    FIELD(MissileStatic, "tumbleSpeed", Real, Float, MissileStatic, m_tumbleSpeed),
    FIELD(MissileStatic, "trackingSpeedMultiplier", Real, Float, MissileStatic, m_trackingSpeedMultiplier),

    // ShipStatic
    FIELD_MSG(ShipStatic, "controllerType", String, Text, ShipStaticBase, m_controllerType,
              "solSetControllerType: Invalid type for class pointer", "solSetControllerType: Invalid type for controller type"),
    FIELD(ShipStatic, "buildCost", Sdword, Integer, ShipStaticBase, m_buildCost),
    FIELD(ShipStatic, "buildTime", Sdword, Integer, ShipStaticBase, m_buildTime),
    FIELD(ShipStatic, "sideArmourDamage", Real, Float, ShipStaticBase, m_sideArmourDamage),
    FIELD(ShipStatic, "rearArmourDamage", Real, Float, ShipStaticBase, m_rearArmourDamage),
    FIELD_MSG(ShipStatic, "buildPriorityOrder", Udword, Unsigned, ShipStaticBase, m_buildPriorityOrder,
              "solSetBuildPriorityOrder: Invalid type for class pointer", "solSetBuildPriorityOrder: Invalid type for priority order"),
    FIELD(ShipStatic, "isTransferable", Udword, Flag, ShipStaticBase, m_bTransferable),
    FIELD(ShipStatic, "collisionMultiplier", Real, Float, ShipStaticBase, m_kamikazeCollisionDamageMultiplier),
    FIELD(ShipStatic, "dockTimeBetweenTwoFormations", Real, Float, ShipStaticBase, m_dockTimeBetweenTwoFormations),
    FIELD(ShipStatic, "dockTimeBeforeStart", Real, Float, ShipStaticBase, m_dockTimeBeforeStart),
    FIELD(ShipStatic, "dockNrOfShipsInDockFormation", Udword, Unsigned, ShipStaticBase, m_dockNrOfShipsInDockFormation),
    FIELD(ShipStatic, "dockFormation", String, TextKeep, ShipStaticBase, m_dockFormation),
    FIELD(ShipStatic, "queueFormation", String, TextKeep, ShipStaticBase, m_queueFormation),
    FIELD(ShipStatic, "passiveFormation", String, TextKeep, ShipStaticBase, m_passiveFormation),
    FIELD(ShipStatic, "defensiveFormation", String, TextKeep, ShipStaticBase, m_defensiveFormation),
    FIELD(ShipStatic, "aggressiveFormation", String, TextKeep, ShipStaticBase, m_aggressiveFormation),
    FIELD(ShipStatic, "fighterValue", Sdword, Integer, ShipStaticBase, m_fighterValue),
    FIELD(ShipStatic, "corvetteValue", Sdword, Integer, ShipStaticBase, m_corvetteValue),
    FIELD(ShipStatic, "frigateValue", Sdword, Integer, ShipStaticBase, m_frigateValue),
    FIELD(ShipStatic, "neutralValue", Sdword, Integer, ShipStaticBase, m_neutralValue),
    FIELD(ShipStatic, "antiFighterValue", Sdword, Integer, ShipStaticBase, m_antiFighterValue),
    FIELD(ShipStatic, "antiCorvetteValue", Sdword, Integer, ShipStaticBase, m_antiCorvetteValue),
    FIELD(ShipStatic, "antiFrigateValue", Sdword, Integer, ShipStaticBase, m_antiFrigateValue),
    FIELD(ShipStatic, "launchTimeBetweenTwoFormations", Real, Float, ShipStaticBase, m_launchTimeBetweenTwoFormations),
    FIELD(ShipStatic, "launchTimeBeforeStart", Real, Float, ShipStaticBase, m_launchTimeBeforeStart),
    FIELD(ShipStatic, "launchNrOfShipsInDockFormation", Udword, Unsigned, ShipStaticBase, m_launchNrOfShipsInDockFormation),
    FIELD(ShipStatic, "launchFormation", String, TextKeep, ShipStaticBase, m_launchFormation),
    FIELD(ShipStatic, "formationSpacing", Real, Float, ShipStaticBase, m_formationSpacing),
    FIELD(ShipStatic, "paradeData", String, TextKeep, ShipStaticBase, m_paradeData),
    FIELD(ShipStatic, "SquadronSize", Udword, Unsigned, ShipStaticBase, m_nSquadronSize),
    {"ShipStatic", ST_ShipStatic, "MinimalFamilyToFindPathAround", ValueType::String,
     &Store<ShipStaticBase, &ShipStaticBase::m_minimalFamilyToFindPathAround, Conv::Family>, FamilyListMgr::Avoidance, nullptr,
     nullptr, nullptr},
    FIELD(ShipStatic, "militaryUnit", Udword, Flag, ShipStaticBase, m_isMilitary),
    FIELD(ShipStatic, "thrusterUsage", Real, Float, SobWithMeshStatic, m_thrusterUsage),
    FIELD(ShipStatic, "descendPitch", Real, Radians, SobWithMeshStatic, m_descendPitch),
    FIELD(ShipStatic, "maxBankingAmount", Real, Radians, SobWithMeshStatic, m_maxBankingAmount),
    FIELD(ShipStatic, "goalReachEpsilon", Real, Float, SobWithMeshStatic, m_goalReachEpsilon),
    FIELD(ShipStatic, "sobSpecialDieTime", Real, Float, ShipStaticBase, m_sobSpecialDieTime),
    FIELD(ShipStatic, "specialDeathSpeed", Real, Float, ShipStaticBase, m_specialDeathSpeed),
    FIELD(ShipStatic, "chanceOfSpecialDeath", Real, Float, ShipStaticBase, m_chanceOfSpecialDeath),
    FIELD(ShipStatic, "useTargetRandom", Udword, Flag, ShipStaticBase, m_useTargetRandom),
    FIELD(ShipStatic, "targetRandomPointXMin", Real, Float, ShipStaticBase, m_targetRandomPointXMin),
    FIELD(ShipStatic, "targetRandomPointXMax", Real, Float, ShipStaticBase, m_targetRandomPointXMax),
    FIELD(ShipStatic, "targetRandomPointYMin", Real, Float, ShipStaticBase, m_targetRandomPointYMin),
    FIELD(ShipStatic, "targetRandomPointYMax", Real, Float, ShipStaticBase, m_targetRandomPointYMax),
    FIELD(ShipStatic, "targetRandomPointZMin", Real, Float, ShipStaticBase, m_targetRandomPointZMin),
    FIELD(ShipStatic, "targetRandomPointZMax", Real, Float, ShipStaticBase, m_targetRandomPointZMax),
    FIELD(ShipStatic, "swayUpdateTime", Real, Float, ShipStaticBase, m_formationSwayUpdateTime),
    FIELD(ShipStatic, "swayOffsetRandomX", Real, Float, ShipStaticBase, m_formationSwayOffsetRandomX),
    FIELD(ShipStatic, "swayOffsetRandomY", Real, Float, ShipStaticBase, m_formationSwayOffsetRandomY),
    FIELD(ShipStatic, "swayOffsetRandomZ", Real, Float, ShipStaticBase, m_formationSwayOffsetRandomZ),
    FIELD(ShipStatic, "swayBobbingFactor", Real, Float, ShipStaticBase, m_formationSwayBobbingFactor),
    FIELD(ShipStatic, "swayRotateFactor", Real, Float, ShipStaticBase, m_formationSwayRotateFactor),
    FIELD(ShipStatic, "slideMoveRange", Real, Float, ShipStaticBase, m_slideMoveRange),
    FIELD(ShipStatic, "dontDockWithOtherRaceShips", Udword, Flag, ShipStaticBase, m_dontDockWithOtherRaceShips),
    FIELD(ShipStatic, "ignoreRaceWhenDocking", Udword, Flag, ShipStaticBase, m_ignoreRaceWhenDocking),
    MANEUVERS("mirrorAboveManeuver", MirrorAbove),
    MANEUVERS("mirrorBelowManeuver", MirrorBelow),
    MANEUVERS("specialTurnLeftManeuver", SpecialTurnLeft),
    MANEUVERS("specialTurnRightManeuver", SpecialTurnRight),
    MANEUVERS("specialTurnUpManeuver", SpecialTurnUp),
    MANEUVERS("specialTurnDownManeuver", SpecialTurnDown),
    OWN(ShipStatic, "spawnShipOnDeath", String, &SpawnShipOnDeath, "solSetSpawnShipOnDeath: Invalid type for class pointer",
        "solSetSpawnShipOnDeath: Invalid type for spawnShipOnDeath"),
    OWN(ShipStatic, "dustCloudDamageTime", Real, &DamageRate<&ShipStaticBase::m_dustCloudDamageRate>, nullptr, nullptr),
    OWN(ShipStatic, "nebulaDamageTime", Real, &DamageRate<&ShipStaticBase::m_nebulaDamageRate>, nullptr, nullptr),
    FIELD(ShipStatic, "retaliationRange", Real, Float, ShipStaticBase, m_retaliationRange),
    FIELD(ShipStatic, "visualRange", Real, Float, ShipStaticBase, m_visualRange),
    FIELD(ShipStatic, "prmSensorRange", Real, Float, ShipStaticBase, m_prmSensorRange),
    FIELD(ShipStatic, "secSensorRange", Real, Float, ShipStaticBase, m_secSensorRange),
    FIELD(ShipStatic, "detectionStrength", Real, Float, ShipStaticBase, m_baseCloakDetectionLevel),
    FIELD(ShipStatic, "retaliationDistanceFromGoal", Real, Float, ShipStaticBase, m_retaliationDistanceFromGoal),
    FIELD_MSG(ShipStatic, "mirrorAngle", Real, Cosine, ShipStaticBase, m_mirrorAngle,
              "solSetmirrorAngle: Invalid type for class pointer", "solSetmirrorAngle: Invalid type for Turn angle"),
    FIELD_MSG(ShipStatic, "secondaryTurnAngle", Real, Cosine, ShipStaticBase, m_secondaryTurnAngle,
              "solSetSecondaryTurnAngle: Invalid type for class pointer", "solSetSecondaryTurnAngle: Invalid type for Turn angle"),
    FIELD(ShipStatic, "dockQueueSelectionQueueMultiplier", Real, Float, ShipStaticBase, m_dockQueueSelectionQueueMultiplier),
    FIELD(ShipStatic, "dockQueueSelectionOccupiedMultiplier", Real, Float, ShipStaticBase, m_dockQueueSelectionOccupiedMultiplier),
    FIELD(ShipStatic, "shipHoldActive", Udword, Flag, ShipStaticBase, m_bShipHoldActive),
    FIELD(ShipStatic, "nbRestrictedHardpoints", Udword, Unsigned, ShipStaticBase, m_nbRestrictedHardpoints),

    // SubSystemStatic
    FIELD(SubSystemStatic, "collateralDamage", Real, Float, SubSystemStatic, m_collateralDamage),
    FIELD(SubSystemStatic, "inactiveTimeAfterDamage", Real, Float, SubSystemStatic, m_inactiveTimeAfterDamage),
    FIELD(SubSystemStatic, "activateHealthPercentage", Real, Float, SubSystemStatic, m_activateHealthPercentage),
    FIELD(SubSystemStatic, "timeToBuild", Sdword, Integer, SubSystemStatic, m_timeToBuild),
    FIELD(SubSystemStatic, "costToBuild", Sdword, Integer, SubSystemStatic, m_costToBuild),
    FIELD(SubSystemStatic, "isResearch", Udword, Flag, SubSystemStatic, m_isResearch),
    FIELD(SubSystemStatic, "visible", Udword, Flag, SubSystemStatic, m_visible),
    OWN(SubSystemStatic, "type", String, &SubSystemType, nullptr, "solSetSSSType: Invalid type for type"),
    OWN(SubSystemStatic, "typeString", String, &TypeString, nullptr, nullptr),
    FIELD(SubSystemStatic, "innate", Udword, Flag, SubSystemStatic, m_bInnate),

    // ResourceStatic, SalvageStatic
    FIELD_MSG(ResourceStatic, "resourceValue", Udword, Unsigned, ResourceStatic, m_resourceValue, nullptr,
              "Invalid type - must be real number"),
    FIELD(ResourceStatic, "blobRadius", Real, Float, ResourceStatic, m_blobRadius),
    FIELD(ResourceStatic, "pixelSize", Real, Float, SobWithMeshStatic, m_pixelSize),
    FIELD(ResourceStatic, "pixelColour", Colour, Colour, SobWithMeshStatic, m_pixelColour),
    FIELD(ResourceStatic, "pixelColourDepleted", Colour, Colour, SobWithMeshStatic, m_pixelColourDepleted),
    FIELD(ResourceStatic, "maxVelocity", Real, Float, ResourceStatic, m_maxVelocity),
    FIELD(ResourceStatic, "maxAngularVelocity", Real, Float, ResourceStatic, m_maxAngularVelocity),
    FIELD(ResourceStatic, "linearFriction", Real, Float, ResourceStatic, m_linearFriction),
    FIELD(ResourceStatic, "angularFriction", Real, Float, ResourceStatic, m_angularFriction),
    FIELD(SalvageStatic, "salvageSpeedFraction", Real, Float, SalvageStatic, m_salvageSpeedFraction),

    // DustCloudStatic
    FIELD(DustCloudStatic, "chargeable", Bool, Flag, DustCloudStatic, m_chargeable),
    OWN(DustCloudStatic, "lightningEffectName", String, &EffectName<&DustCloudStatic::m_lightningEffectName>, nullptr, nullptr),
    OWN(DustCloudStatic, "chargedLightningEffectName", String,
        &EffectName<&DustCloudStatic::m_chargedLightningEffectName>, nullptr, nullptr),
    OWN(DustCloudStatic, "damageMultiplier", Bool, &DustCloudDamageMultiplier, nullptr, nullptr),

    // PebbleStatic, NebulaStatic
    FIELD(PebbleStatic, "pixelSize", Real, Float, PebbleStatic, m_pixelSize),
    FIELD(PebbleStatic, "pixelColour", Colour, Colour, PebbleStatic, m_pixelColour),
    FIELD(PebbleStatic, "SMFadeDistance", Real, Float, PebbleStatic, m_smFadeDistance),
    FIELD(PebbleStatic, "SMFadeMinAlpha", Real, Float, PebbleStatic, m_smFadeMinAlpha),
    FIELD(PebbleStatic, "SMPixelSize", Real, Float, PebbleStatic, m_smPixelSize),
    FIELD(NebulaStatic, "damageMultiplier", Real, Float, NebulaStatic, m_damageMultiplier),
};

#undef FIELD
#undef FIELD_MSG
#undef FAMILY
#undef OWN
#undef MANEUVERS

// Taken from the array itself, so the setters generated below and the registration loop always
// cover the whole table.
constexpr size_t kFieldCount = std::extent_v<decltype(kFields)>;
// Adding or removing a row must be matched by changing this number; the build stops otherwise,
// which catches a row lost by accident.
static_assert(kFieldCount == 209, "the definition classes have 209 fields");

// Tests the value at argument 2 without converting it. The three number kinds share one test, so a
// field declared Udword passes here with a negative or fractional number; bounds are the business
// of CheckNumber.
bool TypeOk(ValueType type) {
  switch (type) {
    case ValueType::Real:
    case ValueType::Sdword:
    case ValueType::Udword: return sctIsReal32(kValue);
    case ValueType::String: return sctIsString(kValue);
    case ValueType::Bool: return sctIsBool(kValue);
    case ValueType::Colour: return sctIsColour(kValue);
  }
  // Reached only for a value outside the enumeration, which is then refused.
  return false;
}

// The default text for a rejected value, used when the row gives no valueError of its own.
const char* TypeMessage(ValueType type) {
  switch (type) {
    case ValueType::Real: return "Invalid type - must be real number";
    case ValueType::Sdword:
    case ValueType::Udword: return "Invalid type - must be udword";
    case ValueType::String: return "Invalid type - must be string";
    case ValueType::Bool: return "Invalid type - must be bool";
    case ValueType::Colour: return "Invalid type - must be colour";
  }
  return "Invalid type";
}

// Counts that size what the game allocates or does each step: a damaged or hostile file must
// not make the match's set-up run for minutes.
struct CountBound {
  // Matched against FieldDef::name alone, whatever the class, so a field of the same name in
  // another class would get the same bound.
  const char* name;
  // The largest value allowed, itself included.
  uint32_t most;
};
// Nothing ties these names to the table when compiling: renaming a field there without renaming it
// here would silently drop its bound.
constexpr CountBound kCountBounds[] = {
    {"SquadronSize", 256},
    {"dockNrOfShipsInDockFormation", 256},
    {"launchNrOfShipsInDockFormation", 256},
    {"numberSubMunitions", 256},
    {"nbRestrictedHardpoints", 256},
};

// Numbers must be finite, and the bounded counts within their bounds.
void CheckNumber(const FieldDef& field) {
  // Texts, bools and colours have no number to test and pass straight through.
  if (field.type != ValueType::Real && field.type != ValueType::Sdword && field.type != ValueType::Udword) return;
  // The value as the script gave it, before any truncation or narrowing, so the tests see what the
  // member may no longer show.
  const double value = Number();
  // This covers every number field, not just the bounded ones. It runs before the conversions
  // because an infinity or a value that is not a number has no meaningful integer form.
  if (!std::isfinite(value)) solFail("%s must be a finite number (it is %g)", field.name, value);
  for (const CountBound& bound : kCountBounds) {
    // The bound is found by text comparison; a field without an entry ends the loop having met
    // only the finite test.
    if (std::strcmp(bound.name, field.name) != 0) continue;
    // With a bound of 256, the value 256 passes and 257 fails. So does 256.5, as the test sees the
    // number before truncation.
    if (value > static_cast<double>(bound.most))
      solFail("%s must be at most %u (it is %g)", field.name, static_cast<unsigned>(bound.most), value);
    // These counts are stored unsigned, so a negative number must be stopped before it is
    // converted. Even -0.5 is refused, though truncation would make it 0.
    if (value < 0.0) solFail("%s must not be negative (it is %g)", field.name, value);
  }
}

// The setter of every field: (instance, value).
int RunField(const FieldDef& field) {
  // Argument 1 must be a class instance before anything looks inside it. The row's own message is
  // used if it has one.
  if (!sctIsClass(1)) solFail("%s", field.pointerError != nullptr ? field.pointerError : "Invalid type for class pointer");
  // Finds the definition object behind the instance, using the row's class tag. The result is
  // dereferenced without a test, so this call must either give an object or not return.
  SobStatic* s = solGetSobStatic(1, field.classTag, field.name);
  // The hook runs after the object is known but before the value is looked at, so its effect
  // remains when the value is then refused.
  if (field.beforeTypeCheck != nullptr) field.beforeTypeCheck(field, *s);
  // An absent value reads as nil, which only a bool field accepts.
  if (!TypeOk(field.type)) solFail("%s", field.valueError != nullptr ? field.valueError : TypeMessage(field.type));
  // Follows the type test because reading a value of another type as a number would give 0 and
  // pass as valid.
  CheckNumber(field);
  // The first point at which the value itself is written; all general checks are behind it, and
  // only those of the storing function remain.
  field.store(field, *s);
  // Tells Lua that the setter leaves no results on the stack.
  return 0;
}

// Lua calls a C function with nothing but its state, so the row cannot be passed as an argument.
// Each row gets an instance of this template with its index built in. The state passed in is not
// used; the value is read through gpLuaState.
template <size_t I>
int FieldSetter(lua_State*) {
  return RunField(kFields[I]);
}

template <size_t... I>
constexpr std::array<lua_CFunction, sizeof...(I)> MakeSetters(std::index_sequence<I...>) {
  // The index pack expands to one address per row: FieldSetter<0>, FieldSetter<1> and so on up to
  // FieldSetter<208>.
  return {&FieldSetter<I>...};
}
// Built when compiling, in table order, so kSetters[i] is the setter of kFields[i]. The
// registration below depends on that pairing.
constexpr auto kSetters = MakeSetters(std::make_index_sequence<kFieldCount>());

}  // namespace

void solRegisterFields(const char* className) {
  // Goes through the whole table and registers the rows whose class name matches exactly. Fields
  // of a base class are not included: "ShipStatic" does not bring in "maxhealth", which is listed
  // under SobStatic. A name with no rows registers nothing and reports no error.
  for (size_t i = 0; i < kFieldCount; ++i)
    if (std::strcmp(kFields[i].className, className) == 0)
      sctCreateClassVar(kFields[i].name, className, nullptr, kSetters[i]);
}

// Gives other code the size of the table, which itself is visible only in this source file.
std::size_t solFieldCount() { return kFieldCount; }

