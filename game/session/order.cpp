/*
 * Builds orders, writes them as bytes, reads them back and hands them to their handlers. Serialize
 * writes a two-byte header and then the fields, base class first; the reading constructors take
 * the same fields in the same order, so the two must change together. ExtractOrder picks the class
 * from the header through kFactories and drops the order if the reader has failed, which lets
 * constructors read on without reporting errors. Running an order looks up its type in g_handlers,
 * which SetOrderHandler fills. Squadron and object lists are checked against the live world while
 * being read, so the result depends on when an order is decoded.
 */
#include "game/session/order.h"

#include <algorithm>
#include <array>

#include "core/debug.h"
#include "game/world/universe.h"

namespace {

// Indexed by OrderType, so entries must keep their positions. An empty name does not mean the type
// is unused: 45, 50 and 51 have a class in kFactories.
constexpr std::array<const char*, OT_Count> kOrderNames = {
    "NoOrder", "Move", "Attack", "Build", "Dock", "Resource", "Idle", "WaypointMove", "Launch",
    "ToggleAutoLaunch", "Parade", "Alliance", "AllianceTransfer", "Research", "Halt", "CancelResearch",
    "PauseResearch", "PauseBuild", "MoveToTopOfBuildQueue", "MoveToTopOfResearchQueue", "FormStrikeGroup",
    "SetTactics", "Guard", "Capture", "Hyperspace", "Scuttle", "MoveToSob", "FormHyperspaceGate",
    "HyperspaceViaGate", "SensorPing", "Repair", "Cloak", "HyperspaceOffMap", "Retire", "SetRallyPoint", "Despawn",
    "LayMines", "DefenseField", "Kamikaze", "RetireSubSystems", "Salvage", "LeaveStrikeGroup", "AttackMove",
    "AddToStrikeGroup", "TempWaypointMove", "", "Chat", "", "", "Pause", "", ""};

// One handler per order type, null until SetOrderHandler stores one; runHandler then only traces
// the order.
std::array<OrderHandler, OT_Count> g_handlers{};

// Makes the reader fail: a count that cannot fit in what remains ends the decode.
void failReader(ByteReader& in) { in.Skip(in.Remaining() + 1); }

// One statement per component fixes the reading order as x, y, z; ordinary call arguments could be
// evaluated in any order.
vector3 readVector(ByteReader& in) {
  const float x = in.F32BE();
  const float y = in.F32BE();
  const float z = in.F32BE();
  return {x, y, z};
}

void writeVector(ByteWriter& out, const vector3& v) {
  out.F32BE(v.x);
  out.F32BE(v.y);
  out.F32BE(v.z);
}

// A count of items of at least minBytes each, refused when the items cannot fit in what remains.
bool readCount(ByteReader& in, uint32_t& count, std::size_t minBytes) {
  // The check comes before callers loop or allocate, so a huge count costs nothing. Dividing what
  // remains avoids the overflow that count * minBytes could have: with 30 bytes left and 4 per
  // item, 7 items pass and 8 fail. minBytes must not be zero. On failure count is 0.
  if (!ReadRLE(in, count)) return false;
  if (count > in.Remaining() / minBytes) {
    failReader(in);
    count = 0;
    return false;
  }
  return true;
}

void writeSquadrons(ByteWriter& out, const SquadronIDList& squadrons) {
  WriteRLE(out, static_cast<uint32_t>(squadrons.size()));
  for (uint32_t id : squadrons) WriteRLE(out, id);
}

// Squadrons that no longer live are skipped, their ids still consumed.
void readSquadrons(ByteReader& in, SquadronIDList& squadrons) {
  // The smallest id takes one byte, hence the 1 below. The order of first appearance is kept and
  // repeats are dropped, so writing a decoded order again can give fewer ids than were read.
  // Without a universe the list stays empty, though the bytes are still consumed. A return in
  // mid-list leaves a partial list, but the reader has failed by then and ExtractOrder discards
  // the order.
  uint32_t count = 0;
  if (!readCount(in, count, 1)) return;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    if (!ReadRLE(in, id)) return;
    if (universe == nullptr || universe->findSquadron(id) == nullptr) continue;
    if (std::find(squadrons.begin(), squadrons.end(), id) == squadrons.end()) squadrons.push_back(id);
  }
}

void writeObject(ByteWriter& out, const SobID& id) { WriteRLE(out, id.getID()); }

// Gives id 0 when the read fails, so callers that care must ask the reader. The object is not
// checked for being alive, unlike the members of readObjects; a single target that has died stays
// in the order for its handler to deal with.
SobID readObject(ByteReader& in) {
  uint32_t id = 0;
  ReadRLE(in, id);
  return SobID(id);
}

void writeObjects(ByteWriter& out, const SobIDList& objects) {
  WriteRLE(out, static_cast<uint32_t>(objects.size()));
  for (const SobID& id : objects) writeObject(out, id);
}

// Only members alive now are kept, each once.
void readObjects(ByteReader& in, SobIDList& objects) {
  uint32_t count = 0;
  if (!readCount(in, count, 1)) return;
  for (uint32_t i = 0; i < count; ++i) {
    SobID id = readObject(in);
    // Without this test the id 0 of a failed read would be treated as a member of the list.
    if (!in.Ok()) return;
    if (id.getAliveSobPtr() == nullptr) continue;
    const bool seen = std::any_of(objects.begin(), objects.end(), [&](const SobID& o) { return o.getID() == id.getID(); });
    if (!seen) objects.push_back(id);
  }
}

void writePoints(ByteWriter& out, const std::vector<vector3>& points) {
  // The count is four fixed bytes here, not the variable-length form that the id lists use;
  // readPoints expects the same.
  out.U32BE(static_cast<uint32_t>(points.size()));
  for (const vector3& p : points) writeVector(out, p);
}

void readPoints(ByteReader& in, std::vector<vector3>& points) {
  const uint32_t count = in.U32BE();
  if (!in.Ok()) return;
  // A point is three 4-byte floats, 12 bytes. With 40 bytes left at most 3 points pass. The test
  // must precede resize, which would otherwise allocate whatever the count asks for.
  if (count > in.Remaining() / 12) return failReader(in);
  points.resize(count);
  for (vector3& p : points) p = readVector(in);
}

// A constructor has no address to put in a table; this gives each order class a plain function of
// one common signature.
template <class T>
std::unique_ptr<Order> make(ByteReader& in) {
  return std::make_unique<T>(in);
}

using Factory = std::unique_ptr<Order> (*)(ByteReader& in);

// The position is the order type as it stands in the header, so a new class goes at its type's own
// index. Null marks a type that ExtractOrder refuses. Types 24 and 32 share HyperspaceOrder, and
// the decoded order keeps the type it came with.
constexpr std::array<Factory, OT_Count> kFactories = {
    nullptr,                                    // 0
    make<MoveOrder>,                            // 1
    make<AttackOrder>,                          // 2
    make<BuildOrder>,                           // 3
    make<DockOrder>,                            // 4
    make<ResourceOrder>,                        // 5
    nullptr,                                    // 6
    make<MoveWaypointOrder>,                    // 7
    make<LaunchOrder>,                          // 8
    make<ToggleAutoLaunchOrder>,                // 9
    make<ParadeOrder>,                          // 10
    make<AllianceOrder>,                        // 11
    make<AllianceTransferOrder>,                // 12
    make<ResearchOrder>,                        // 13
    make<HaltOrder>,                            // 14
    make<CancelResearchOrder>,                  // 15
    make<PauseResearchOrder>,                   // 16
    make<PauseQueueOrder>,                      // 17
    make<MoveToTopOfBuildQueue>,                // 18
    make<MoveToTopOfResearchQueue>,             // 19
    make<FormStrikeGroupOrder>,                 // 20
    make<SetTacticsOrder>,                      // 21
    make<GuardOrder>,                           // 22
    make<CaptureOrder>,                         // 23
    make<HyperspaceOrder>,                      // 24
    make<ScuttleOrder>,                         // 25
    make<MoveToSobOrder>,                       // 26
    make<FormHyperspaceGateOrder>,              // 27
    make<HyperspaceViaGateOrder>,               // 28
    make<SensorPingOrder>,                      // 29
    make<RepairOrder>,                          // 30
    make<CloakOrder>,                           // 31
    make<HyperspaceOrder>,                      // 32
    make<RetireOrder>,                          // 33
    make<SetRallyPointOrder>,                   // 34
    make<DeSpawnOrder>,                         // 35
    make<LayMinesOrder>,                        // 36
    make<DefenseFieldOrder>,                    // 37
    make<KamikazeOrder>,                        // 38
    make<RetireSubSystemsOrder>,                // 39
    make<SalvageOrder>,                         // 40
    make<LeaveStrikeGroupOrder>,                // 41
    nullptr,                                    // 42
    make<AddToStrikeGroupOrder>,                // 43
    make<MoveTempWaypointOrder>,                // 44
    make<SurrenderOrder>,                       // 45
    make<ChatOrder>,                            // 46
    nullptr,                                    // 47
    nullptr,                                    // 48
    make<PauseOrder>,                           // 49
    make<UnpauseOrder>,                         // 50
    make<DropPlayerOrder>,                      // 51
};

}  // namespace

const char* orderNameGet(OrderType type) { return type < OT_Count ? kOrderNames[type] : ""; }

// Takes an int rather than an OrderType so that ExtractOrder can pass -1 for an empty reader, or a
// number past the table, and get false.
bool orderTypeHasClass(int type) { return type >= 0 && type < OT_Count && kFactories[type] != nullptr; }

// Variable-length form, high byte first: the top two bits of the first byte hold the number of
// further bytes, leaving 6, 14, 22 or 30 bits for the value. 63 takes one byte, 64 takes two. 1000
// is 0x3E8 and becomes 0x43 0xE8: 0x03 with the length bit 0x40, then 0xE8. Values must stay below
// 2^30, because the two highest bits are not written.
void WriteRLE(ByteWriter& out, uint32_t value) {
  int n = 1;
  if (value & 0x3FC00000u)
    n = 4;
  else if (value & 0x003FC000u)
    n = 3;
  else if (value & 0x00003FC0u)
    n = 2;
  for (int i = n - 1; i >= 0; --i) {
    uint8_t b = static_cast<uint8_t>(value >> (8 * i));
    if (i == n - 1) b = static_cast<uint8_t>((b & 0x3F) | ((n - 1) << 6));
    out.U8(b);
  }
}

// Reverses WriteRLE: 0x43 gives n = 2 and v = 3, and 0xE8 then makes 3 * 256 + 232 = 1000. value
// is set only once all bytes have been read, so a truncated number leaves it 0.
bool ReadRLE(ByteReader& in, uint32_t& value) {
  value = 0;
  const uint8_t first = in.U8();
  if (!in.Ok()) return false;
  const int n = (first >> 6) + 1;
  uint32_t v = first & 0x3F;
  for (int i = 1; i < n; ++i) v = (v << 8) | in.U8();
  if (!in.Ok()) return false;
  value = v;
  return true;
}

Order::Order(OrderType type, unsigned long player) : m_type(type), m_player(static_cast<uint8_t>(player)) {}

// Runs before the members of derived classes are initialised, so their initialisers can already
// ask hasFlag for the bits read here.
Order::Order(ByteReader& in) {
  const uint16_t h = in.U16BE();
  m_type = static_cast<OrderType>((h >> 9) & 63);
  m_player = static_cast<uint8_t>((h >> 6) & 7);
  m_flags = static_cast<uint8_t>(h & 63);
}

void Order::Serialize(ByteWriter& out) const {
  // Six bits of type, three of player, six of flags. Type 1, player 2 and flags 1 give 512 + 128 +
  // 1 = 641, or 0x0281. The player must be below 8, since its bits sit directly under the type's.
  // The mask keeps flags outside OF_WireMask off the wire.
  out.U16BE(static_cast<uint16_t>(m_type * 512 + m_player * 64 + (m_flags & OF_WireMask)));
}

void Order::runHandler() const {
  // m_type is used as an index, so it must be below OT_Count; ExtractOrder ensures that for
  // decoded orders.
  if (OrderHandler handler = g_handlers[m_type]) return handler(*this);
  dbTracef("Order %s of player %d: not executed in this build", orderNameGet(m_type), m_player);
}

void SetOrderHandler(OrderType type, OrderHandler handler) {
  // Replaces any earlier handler of the type; null removes it. A type outside the table is
  // ignored.
  if (type < OT_Count) g_handlers[type] = handler;
}

OrderHandler GetOrderHandler(OrderType type) { return type < OT_Count ? g_handlers[type] : nullptr; }

std::unique_ptr<Order> ExtractOrder(ByteReader& in) {
  if (!in.Ok()) return nullptr;
  // Looks at the type on a copy, because the class's constructor reads the whole header again from
  // in. The type sits above bit 9 of the header, so it is the first byte without its lowest bit:
  // 0x02 gives 1. For a type without a class the result is null and in has not moved.
  ByteReader peek = in;
  const int t = peek.Remaining() == 0 ? -1 : (peek.U8() >> 1);
  if (!orderTypeHasClass(t)) return nullptr;
  std::unique_ptr<Order> order = kFactories[t](in);
  // The one place where a short or refused field is noticed: the constructors carry on after a
  // failure, and the half-filled order is dropped here.
  if (!in.Ok()) return nullptr;
  return order;
}

// ---------------------------------------------------------------------------------------------

SquadronListOrderBase::SquadronListOrderBase(OrderType type, unsigned long player, SquadronIDList squadrons, bool split)
    : Order(type, player), m_squadrons(std::move(squadrons)), m_split(split) {}

SquadronListOrderBase::SquadronListOrderBase(ByteReader& in) : Order(in), m_split(hasFlag(OF_Split)) {
  readSquadrons(in, m_squadrons);
}

void SquadronListOrderBase::Serialize(ByteWriter& out) const {
  // Must come before Order::Serialize, which puts the flags into the header; a flag set afterwards
  // would not be written. The derived classes set theirs before calling their base for the same
  // reason.
  setFlag(OF_Split, m_split);
  Order::Serialize(out);
  writeSquadrons(out, m_squadrons);
}

SquadronList2SobBase::SquadronList2SobBase(OrderType type, unsigned long player, SquadronIDList squadrons, SobID target,
                                           bool split)
    : SquadronListOrderBase(type, player, std::move(squadrons), split), m_target(target) {}

SquadronList2SobBase::SquadronList2SobBase(ByteReader& in) : SquadronListOrderBase(in), m_target(readObject(in)) {}

void SquadronList2SobBase::Serialize(ByteWriter& out) const {
  SquadronListOrderBase::Serialize(out);
  writeObject(out, m_target);
}

SquadronList2SelectionBase::SquadronList2SelectionBase(OrderType type, unsigned long player, SquadronIDList squadrons,
                                                       SobIDList targets, bool split)
    : SquadronListOrderBase(type, player, std::move(squadrons), split), m_targets(std::move(targets)) {}

// The targets follow the squadrons on the wire, so they are read in the body, after the base has
// consumed its list. Dead targets are left out, which can leave m_targets empty.
SquadronList2SelectionBase::SquadronList2SelectionBase(ByteReader& in) : SquadronListOrderBase(in) {
  readObjects(in, m_targets);
}

void SquadronList2SelectionBase::Serialize(ByteWriter& out) const {
  SquadronListOrderBase::Serialize(out);
  writeObjects(out, m_targets);
}

SobOrderBase::SobOrderBase(OrderType type, unsigned long player, SobID sob) : Order(type, player), m_sob(sob) {}

SobOrderBase::SobOrderBase(ByteReader& in) : Order(in), m_sob(readObject(in)) {}

void SobOrderBase::Serialize(ByteWriter& out) const {
  Order::Serialize(out);
  writeObject(out, m_sob);
}

SelectionOrderBase::SelectionOrderBase(OrderType type, unsigned long player, SobIDList objects)
    : Order(type, player), m_objects(std::move(objects)) {}

SelectionOrderBase::SelectionOrderBase(ByteReader& in) : Order(in) { readObjects(in, m_objects); }

void SelectionOrderBase::Serialize(ByteWriter& out) const {
  Order::Serialize(out);
  writeObjects(out, m_objects);
}

ResearchOrderBase::ResearchOrderBase(OrderType type, unsigned long player, uint32_t item)
    : Order(type, player), m_item(item) {}

ResearchOrderBase::ResearchOrderBase(ByteReader& in) : Order(in), m_item(in.U32BE()) {}

void ResearchOrderBase::Serialize(ByteWriter& out) const {
  Order::Serialize(out);
  out.U32BE(m_item);
}

// ---------------------------------------------------------------------------------------------

MoveOrder::MoveOrder(unsigned long player, SquadronIDList squadrons, const vector3& destination,
                     const vector3& reference, bool attackMove, bool split)
    : SquadronListOrderBase(OT_Move, player, std::move(squadrons), split),
      m_destination(destination),
      m_reference(reference),
      m_attackMove(attackMove) {}

// Members initialise in declaration order, whatever this list says, so m_destination must be
// declared before m_reference to match Serialize. The other classes that read several fields in
// their initialisers depend on the same rule.
MoveOrder::MoveOrder(ByteReader& in)
    : SquadronListOrderBase(in), m_destination(readVector(in)), m_reference(readVector(in)), m_attackMove(hasFlag(OF_Option)) {}

void MoveOrder::Serialize(ByteWriter& out) const {
  // OF_Option is one shared bit whose meaning depends on the class: attack move here, off-map for
  // HyperspaceOrder, add for BuildOrder, forward for MoveWaypointOrder, launch for LaunchOrder.
  setFlag(OF_Option, m_attackMove);
  SquadronListOrderBase::Serialize(out);
  writeVector(out, m_destination);
  writeVector(out, m_reference);
}

// The type is OT_Hyperspace even when offMap is set; the flag alone carries the difference.
HyperspaceOrder::HyperspaceOrder(unsigned long player, SquadronIDList squadrons, const vector3& destination,
                                 const vector3& reference, bool offMap, bool split)
    : SquadronListOrderBase(OT_Hyperspace, player, std::move(squadrons), split),
      m_destination(destination),
      m_reference(reference),
      m_offMap(offMap) {}

HyperspaceOrder::HyperspaceOrder(ByteReader& in)
    : SquadronListOrderBase(in), m_destination(readVector(in)), m_reference(readVector(in)), m_offMap(hasFlag(OF_Option)) {}

void HyperspaceOrder::Serialize(ByteWriter& out) const {
  setFlag(OF_Option, m_offMap);
  SquadronListOrderBase::Serialize(out);
  writeVector(out, m_destination);
  writeVector(out, m_reference);
}

AttackOrder::AttackOrder(unsigned long player, SquadronIDList squadrons, SobIDList targets, bool special, bool split)
    : SquadronList2SelectionBase(OT_Attack, player, std::move(squadrons), std::move(targets), split), m_special(special) {}

// Sent as a byte of its own after the targets, not as a header flag. Only the value 1 reads as
// true.
AttackOrder::AttackOrder(ByteReader& in) : SquadronList2SelectionBase(in), m_special(in.U8() == 1) {}

void AttackOrder::Serialize(ByteWriter& out) const {
  SquadronList2SelectionBase::Serialize(out);
  out.U8(m_special ? 1 : 0);
}

BuildOrder::BuildOrder(unsigned long player, SobID facility, uint32_t job, bool add, SobID replace)
    : SobOrderBase(OT_Build, player, facility), m_job(job), m_add(add), m_replace(replace) {}

BuildOrder::BuildOrder(ByteReader& in)
    : SobOrderBase(in), m_job(in.U32BE()), m_add(hasFlag(OF_Option)), m_replace(readObject(in)) {}

void BuildOrder::Serialize(ByteWriter& out) const {
  setFlag(OF_Option, m_add);
  SobOrderBase::Serialize(out);
  out.U32BE(m_job);
  writeObject(out, m_replace);
}

MoveWaypointOrder::MoveWaypointOrder(unsigned long player, SquadronIDList squadrons, const vector3& start,
                                     std::vector<vector3> points, uint32_t startIndex, bool forward, bool looped,
                                     bool split)
    : SquadronListOrderBase(OT_WaypointMove, player, std::move(squadrons), split),
      m_start(start),
      m_points(std::move(points)),
      m_startIndex(startIndex),
      m_forward(forward),
      m_looped(looped) {}

MoveWaypointOrder::MoveWaypointOrder(ByteReader& in)
    : SquadronListOrderBase(in), m_start(readVector(in)), m_forward(hasFlag(OF_Option)), m_looped(hasFlag(OF_Looped)) {
  // Read in the body because the index lies behind the variable-length points; in the initialiser
  // list it would take the bytes of the point count.
  readPoints(in, m_points);
  m_startIndex = in.U32BE();
}

void MoveWaypointOrder::Serialize(ByteWriter& out) const {
  setFlag(OF_Option, m_forward);
  setFlag(OF_Looped, m_looped);
  SquadronListOrderBase::Serialize(out);
  writeVector(out, m_start);
  writePoints(out, m_points);
  out.U32BE(m_startIndex);
}

LaunchOrder::LaunchOrder(unsigned long player, SquadronIDList squadrons, SobID carrier, bool launch, bool split)
    : SquadronList2SobBase(OT_Launch, player, std::move(squadrons), carrier, split), m_launch(launch) {}

LaunchOrder::LaunchOrder(ByteReader& in) : SquadronList2SobBase(in), m_launch(hasFlag(OF_Option)) {}

void LaunchOrder::Serialize(ByteWriter& out) const {
  setFlag(OF_Option, m_launch);
  SquadronList2SobBase::Serialize(out);
}

AllianceOrder::AllianceOrder(unsigned long player, uint32_t other, uint32_t action)
    : Order(OT_Alliance, player), m_other(other), m_action(action) {}

AllianceOrder::AllianceOrder(ByteReader& in) : Order(in), m_other(in.U32BE()), m_action(in.U32BE()) {}

void AllianceOrder::Serialize(ByteWriter& out) const {
  Order::Serialize(out);
  out.U32BE(m_other);
  out.U32BE(m_action);
}

AllianceTransferOrder::AllianceTransferOrder(unsigned long player, uint32_t receiver, int32_t amount,
                                             SquadronIDList squadrons)
    : Order(OT_AllianceTransfer, player), m_receiver(receiver), m_amount(amount), m_squadrons(std::move(squadrons)) {}

// The squadrons come last here, after receiver and amount. This class derives from Order directly,
// so it has no split flag and shares no layout with the squadron list orders.
AllianceTransferOrder::AllianceTransferOrder(ByteReader& in) : Order(in), m_receiver(in.U32BE()), m_amount(in.I32BE()) {
  readSquadrons(in, m_squadrons);
}

void AllianceTransferOrder::Serialize(ByteWriter& out) const {
  Order::Serialize(out);
  out.U32BE(m_receiver);
  out.I32BE(m_amount);
  writeSquadrons(out, m_squadrons);
}

PauseQueueOrder::PauseQueueOrder(unsigned long player, SobID facility, uint32_t buildType)
    : SobOrderBase(OT_PauseBuild, player, facility), m_buildType(buildType) {}

PauseQueueOrder::PauseQueueOrder(ByteReader& in) : SobOrderBase(in), m_buildType(in.U32BE()) {}

void PauseQueueOrder::Serialize(ByteWriter& out) const {
  SobOrderBase::Serialize(out);
  out.U32BE(m_buildType);
}

MoveToTopOfBuildQueue::MoveToTopOfBuildQueue(unsigned long player, SobID facility, uint32_t job)
    : SobOrderBase(OT_MoveToTopOfBuildQueue, player, facility), m_job(job) {}

// The job is in variable-length form, whereas BuildOrder writes its job as four fixed bytes. It
// must therefore stay below 2^30, and it reads as 0 if the bytes run out.
MoveToTopOfBuildQueue::MoveToTopOfBuildQueue(ByteReader& in) : SobOrderBase(in) { ReadRLE(in, m_job); }

void MoveToTopOfBuildQueue::Serialize(ByteWriter& out) const {
  SobOrderBase::Serialize(out);
  WriteRLE(out, m_job);
}

MoveToSobOrder::MoveToSobOrder(unsigned long player, SquadronIDList squadrons, SobID target, const vector3& offset,
                               const vector3& from, bool split)
    : SquadronList2SobBase(OT_MoveToSob, player, std::move(squadrons), target, split), m_offset(offset), m_from(from) {}

MoveToSobOrder::MoveToSobOrder(ByteReader& in)
    : SquadronList2SobBase(in), m_offset(readVector(in)), m_from(readVector(in)) {}

void MoveToSobOrder::Serialize(ByteWriter& out) const {
  SquadronList2SobBase::Serialize(out);
  writeVector(out, m_offset);
  writeVector(out, m_from);
}

SetRallyPointOrder::SetRallyPointOrder(unsigned long player, SquadronIDList squadrons, SobID rallyObject,
                                       const vector3& point, bool split)
    : SquadronList2SobBase(OT_SetRallyPoint, player, std::move(squadrons), rallyObject, split), m_point(point) {}

SetRallyPointOrder::SetRallyPointOrder(ByteReader& in) : SquadronList2SobBase(in), m_point(readVector(in)) {}

void SetRallyPointOrder::Serialize(ByteWriter& out) const {
  SquadronList2SobBase::Serialize(out);
  writeVector(out, m_point);
}

LayMinesOrder::LayMinesOrder(unsigned long player, SquadronIDList squadrons, const vector3& a, const vector3& b,
                             const vector3& c, bool split)
    : SquadronListOrderBase(OT_LayMines, player, std::move(squadrons), split), m_corners{a, b, c} {}

LayMinesOrder::LayMinesOrder(ByteReader& in) : SquadronListOrderBase(in) {
  // Always three vectors, 36 bytes, without a count. Their order matters: ExecuteLayMines takes
  // the first as the centre and derives the heading and size from the other two.
  for (vector3& corner : m_corners) corner = readVector(in);
}

void LayMinesOrder::Serialize(ByteWriter& out) const {
  SquadronListOrderBase::Serialize(out);
  for (const vector3& corner : m_corners) writeVector(out, corner);
}

MoveTempWaypointOrder::MoveTempWaypointOrder(unsigned long player, SquadronIDList squadrons, SobID finalTarget,
                                             std::vector<vector3> points, bool split)
    : SquadronList2SobBase(OT_TempWaypointMove, player, std::move(squadrons), finalTarget, split),
      m_points(std::move(points)) {}

MoveTempWaypointOrder::MoveTempWaypointOrder(ByteReader& in) : SquadronList2SobBase(in) { readPoints(in, m_points); }

void MoveTempWaypointOrder::Serialize(ByteWriter& out) const {
  SquadronList2SobBase::Serialize(out);
  writePoints(out, m_points);
}

ChatOrder::ChatOrder(unsigned long player, GameMsg_Chat message) : Order(OT_Chat, player), m_message(std::move(message)) {
  // Overrides any sender in the message given. Only the header's player is sent, and the reading
  // constructor takes the sender from it, so both sides agree.
  m_message.sender = static_cast<uint8_t>(player);
}

ChatOrder::ChatOrder(ByteReader& in) : Order(in) {
  m_message.sender = getPlayer();
  m_message.recipient = in.U8();
  m_message.kind = in.U8();
  uint32_t count = 0;
  // Each character takes four bytes, so a text longer than the remaining bytes allow is refused
  // before it is allocated and m_message.text stays empty.
  if (!readCount(in, count, 4)) return;
  m_message.text.assign(count, U'\0');
  for (char32_t& ch : m_message.text) ch = in.U32BE();
}

void ChatOrder::Serialize(ByteWriter& out) const {
  Order::Serialize(out);
  out.U8(m_message.recipient);
  out.U8(static_cast<uint8_t>(m_message.kind));
  WriteRLE(out, static_cast<uint32_t>(m_message.text.size()));
  for (char32_t ch : m_message.text) out.U32BE(static_cast<uint32_t>(ch));
}

void ChatOrder::MakePrivateCopy() {
  // The recipient is chosen from the old kind, so kind may only be overwritten at the end. Kind 2
  // gives recipient 254 and kind 3 gives 255; other kinds keep their recipient. A second call
  // changes nothing, because kind is 4 by then.
  if (m_message.kind == 2) m_message.recipient = 254;
  if (m_message.kind == 3) m_message.recipient = 255;
  m_message.kind = 4;
}

UnpauseOrder::UnpauseOrder(unsigned long player, uint32_t frame) : Order(OT_Unpause, player), m_frame(frame) {}

UnpauseOrder::UnpauseOrder(ByteReader& in) : Order(in), m_frame(in.U32BE()) {}

void UnpauseOrder::Serialize(ByteWriter& out) const {
  Order::Serialize(out);
  out.U32BE(m_frame);
}

// Carries two separate numbers: player goes into the header's three bits, networkID follows as
// four full bytes.
DropPlayerOrder::DropPlayerOrder(unsigned long player, uint32_t networkID)
    : Order(OT_DropPlayer, player), m_networkID(networkID) {}

DropPlayerOrder::DropPlayerOrder(ByteReader& in) : Order(in), m_networkID(in.U32BE()) {}

void DropPlayerOrder::Serialize(ByteWriter& out) const {
  Order::Serialize(out);
  out.U32BE(m_networkID);
}
