#pragma once
// Orders: every change a player, a computer player or a script makes to the simulation travels
// as one of these small objects, in the same compact big-endian wire form between the copies
// of a networked game, in recordings and in the frame order lists.
//
// Header (2 bytes): h = type * 512 + player * 64 + flags, high byte first; the payload of each
// type follows as its class's Serialize writes it. Ids and counts are RLE integers of 1 to 4
// bytes. Squadrons are named by id and objects by their SobID; decoding resolves them through
// the world and drops the ones that no longer live, so the same bytes decode alike on every
// copy at the same frame.
//
// Bytes on the wire are outside input: ExtractOrder refuses anything that does not decode
// (null, nothing of the order kept), and every count is checked against the bytes left before
// anything is sized. Executing an order runs the handler registered for its type; a type
// without one is a no-op with a trace. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/byteio.h"
#include "core/math/vector.h"
#include "game/players/alliance.h"
#include "game/world/sob/sobid.h"

struct SquadInfo;

/// The order types as carried in the header (only 0 to 51 occur).
enum OrderType : uint8_t {
  OT_NoOrder = 0,
  OT_Move = 1,
  OT_Attack = 2,
  OT_Build = 3,
  OT_Dock = 4,
  OT_Resource = 5,
  OT_Idle = 6,
  OT_WaypointMove = 7,
  OT_Launch = 8,
  OT_ToggleAutoLaunch = 9,
  OT_Parade = 10,
  OT_Alliance = 11,
  OT_AllianceTransfer = 12,
  OT_Research = 13,
  OT_Halt = 14,
  OT_CancelResearch = 15,
  OT_PauseResearch = 16,
  OT_PauseBuild = 17,
  OT_MoveToTopOfBuildQueue = 18,
  OT_MoveToTopOfResearchQueue = 19,
  OT_FormStrikeGroup = 20,
  OT_SetTactics = 21,
  OT_Guard = 22,
  OT_Capture = 23,
  OT_Hyperspace = 24,
  OT_Scuttle = 25,
  OT_MoveToSob = 26,
  OT_FormHyperspaceGate = 27,
  OT_HyperspaceViaGate = 28,
  OT_SensorPing = 29,
  OT_Repair = 30,
  OT_Cloak = 31,
  OT_HyperspaceOffMap = 32,
  OT_Retire = 33,
  OT_SetRallyPoint = 34,
  OT_Despawn = 35,
  OT_LayMines = 36,
  OT_DefenseField = 37,
  OT_Kamikaze = 38,
  OT_RetireSubSystems = 39,
  OT_Salvage = 40,
  OT_LeaveStrikeGroup = 41,
  OT_AttackMove = 42,
  OT_AddToStrikeGroup = 43,
  OT_TempWaypointMove = 44,
  OT_Surrender = 45,
  OT_Chat = 46,
  OT_Unused47 = 47,
  OT_Unused48 = 48,
  OT_Pause = 49,
  OT_Unpause = 50,
  OT_DropPlayer = 51,
  OT_Count = 52
};

/// The name of an order type ("Move", ...); the empty string for types without one and out of
/// range.
const char* orderNameGet(OrderType type);
/// Whether bytes of this type decode to an order.
bool orderTypeHasClass(int type);

/// Header flag bits.
enum OrderFlag : uint8_t {
  OF_Split = 0x20,    ///< squadron orders: take the squadrons out of their strike groups
  OF_Option = 0x10,   ///< the class's first option (attack-move, off-map, on, add, forward, launch)
  OF_Looped = 0x08,   ///< MoveWaypointOrder's looped path
  OF_WireMask = 0x3F  ///< the bits the header carries
};

/// Writes value (below 2^30) as an RLE integer of 1 to 4 bytes.
void WriteRLE(ByteWriter& out, uint32_t value);
/// Reads an RLE integer; false (value 0, the reader failed) when the bytes end.
bool ReadRLE(ByteReader& in, uint32_t& value);

/// Squadrons named by id, resolved through the world when used.
using SquadronIDList = std::vector<uint32_t>;
/// Objects by handle, without repeats; a handle of an object that died resolves to null.
using SobIDList = std::vector<SobID>;

class Order {
 public:
  /// A new order of type by player, flags clear.
  Order(OrderType type, unsigned long player);
  /// Reads the two header bytes.
  explicit Order(ByteReader& in);
  virtual ~Order() = default;
  Order(const Order&) = delete;
  Order& operator=(const Order&) = delete;

  /// Runs the order's effect on the simulation (the same on every copy).
  virtual void Execute() const = 0;
  /// Appends the wire form: the class's option bits are first set from its members.
  virtual void Serialize(ByteWriter& out) const;

  OrderType getType() const { return m_type; }
  uint8_t getPlayer() const { return m_player; }
  uint8_t getFlags() const { return m_flags; }
  /// Sets the flag bits the header carries (bits outside 0x3F are dropped).
  void setFlags(uint8_t flags) { m_flags = flags & OF_WireMask; }

 protected:
  void setFlag(uint8_t bit, bool on) const { m_flags = static_cast<uint8_t>(on ? (m_flags | bit) : (m_flags & ~bit)); }
  bool hasFlag(uint8_t bit) const { return (m_flags & bit) != 0; }
  /// Runs the handler registered for this order's type.
  void runHandler() const;

 private:
  OrderType m_type;
  uint8_t m_player;
  // Serialize brings the class bits in line with the members: the one change an order sees.
  mutable uint8_t m_flags = 0;
};

/// What executes orders of one type; null restores the no-op with a trace.
using OrderHandler = void (*)(const Order& order);
/// Registers the execution of a type (later subsystems bring the commands behind the orders).
void SetOrderHandler(OrderType type, OrderHandler handler);
OrderHandler GetOrderHandler(OrderType type);

/// Reads one order; null (nothing consumed) for a failed reader, the end of the bytes or a type
/// without a class, null (the reader failed) when the bytes end inside the order or a count
/// exceeds what remains.
std::unique_ptr<Order> ExtractOrder(ByteReader& in);

// ---------------------------------------------------------------------------------------------
// Intermediate bases.

class SquadronListOrderBase : public Order {
 public:
  SquadronListOrderBase(OrderType type, unsigned long player, SquadronIDList squadrons, bool split = true);
  explicit SquadronListOrderBase(ByteReader& in);
  void Serialize(ByteWriter& out) const override;

  const SquadronIDList& getSquadrons() const { return m_squadrons; }
  bool getSplit() const { return m_split; }

 protected:
  SquadronIDList m_squadrons;
  bool m_split = true;
};

class SquadronList2SobBase : public SquadronListOrderBase {
 public:
  SquadronList2SobBase(OrderType type, unsigned long player, SquadronIDList squadrons, SobID target, bool split = true);
  explicit SquadronList2SobBase(ByteReader& in);
  void Serialize(ByteWriter& out) const override;
  const SobID& getTarget() const { return m_target; }

 protected:
  SobID m_target;
};

class SquadronList2SelectionBase : public SquadronListOrderBase {
 public:
  SquadronList2SelectionBase(OrderType type, unsigned long player, SquadronIDList squadrons, SobIDList targets,
                             bool split = true);
  explicit SquadronList2SelectionBase(ByteReader& in);
  void Serialize(ByteWriter& out) const override;
  const SobIDList& getTargets() const { return m_targets; }

 protected:
  SobIDList m_targets;
};

class SobOrderBase : public Order {
 public:
  SobOrderBase(OrderType type, unsigned long player, SobID sob);
  explicit SobOrderBase(ByteReader& in);
  void Serialize(ByteWriter& out) const override;
  const SobID& getSob() const { return m_sob; }

 protected:
  SobID m_sob;
};

class SelectionOrderBase : public Order {
 public:
  SelectionOrderBase(OrderType type, unsigned long player, SobIDList objects);
  explicit SelectionOrderBase(ByteReader& in);
  void Serialize(ByteWriter& out) const override;
  const SobIDList& getObjects() const { return m_objects; }

 protected:
  SobIDList m_objects;
};

class ResearchOrderBase : public Order {
 public:
  ResearchOrderBase(OrderType type, unsigned long player, uint32_t item);
  explicit ResearchOrderBase(ByteReader& in);
  void Serialize(ByteWriter& out) const override;
  uint32_t getItem() const { return m_item; }

 protected:
  uint32_t m_item = 0;
};

// ---------------------------------------------------------------------------------------------
// The concrete orders. Each executes through the handler of its type.

// Orders whose payload is their base's.
#define VR2_PLAIN_ORDER(Name, Base, Type)                                                       \
  class Name final : public Base {                                                              \
   public:                                                                                      \
    template <class... A>                                                                       \
    explicit Name(unsigned long player, A&&... args) : Base(Type, player, std::forward<A>(args)...) {} \
    explicit Name(ByteReader& in) : Base(in) {}                                                 \
    void Execute() const override { runHandler(); }                                             \
  };

VR2_PLAIN_ORDER(HaltOrder, SquadronListOrderBase, OT_Halt)
VR2_PLAIN_ORDER(SensorPingOrder, SquadronListOrderBase, OT_SensorPing)
VR2_PLAIN_ORDER(LeaveStrikeGroupOrder, SquadronListOrderBase, OT_LeaveStrikeGroup)
VR2_PLAIN_ORDER(RetireOrder, SquadronListOrderBase, OT_Retire)
VR2_PLAIN_ORDER(DeSpawnOrder, SquadronListOrderBase, OT_Despawn)
VR2_PLAIN_ORDER(KamikazeOrder, SquadronListOrderBase, OT_Kamikaze)
VR2_PLAIN_ORDER(DockOrder, SquadronList2SobBase, OT_Dock)
VR2_PLAIN_ORDER(ParadeOrder, SquadronList2SobBase, OT_Parade)
VR2_PLAIN_ORDER(CaptureOrder, SquadronList2SobBase, OT_Capture)
VR2_PLAIN_ORDER(FormHyperspaceGateOrder, SquadronList2SobBase, OT_FormHyperspaceGate)
VR2_PLAIN_ORDER(HyperspaceViaGateOrder, SquadronList2SobBase, OT_HyperspaceViaGate)
VR2_PLAIN_ORDER(SalvageOrder, SquadronList2SobBase, OT_Salvage)
VR2_PLAIN_ORDER(ResourceOrder, SquadronList2SelectionBase, OT_Resource)
VR2_PLAIN_ORDER(GuardOrder, SquadronList2SelectionBase, OT_Guard)
VR2_PLAIN_ORDER(RepairOrder, SquadronList2SelectionBase, OT_Repair)
VR2_PLAIN_ORDER(ToggleAutoLaunchOrder, SobOrderBase, OT_ToggleAutoLaunch)
VR2_PLAIN_ORDER(ScuttleOrder, SelectionOrderBase, OT_Scuttle)
VR2_PLAIN_ORDER(RetireSubSystemsOrder, SelectionOrderBase, OT_RetireSubSystems)
VR2_PLAIN_ORDER(ResearchOrder, ResearchOrderBase, OT_Research)
VR2_PLAIN_ORDER(CancelResearchOrder, ResearchOrderBase, OT_CancelResearch)
VR2_PLAIN_ORDER(MoveToTopOfResearchQueue, ResearchOrderBase, OT_MoveToTopOfResearchQueue)
VR2_PLAIN_ORDER(SurrenderOrder, Order, OT_Surrender)
VR2_PLAIN_ORDER(PauseOrder, Order, OT_Pause)
VR2_PLAIN_ORDER(PauseResearchOrder, Order, OT_PauseResearch)
#undef VR2_PLAIN_ORDER

/// Move (type 1) with the attack-move option.
class MoveOrder final : public SquadronListOrderBase {
 public:
  MoveOrder(unsigned long player, SquadronIDList squadrons, const vector3& destination, const vector3& reference,
            bool attackMove, bool split = true);
  explicit MoveOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  /// The flat heading from the reference point to the destination, and the destinations the
  /// order's squadrons will be given (out is appended to; see moveorders.h).
  void GenerateDestinations(vector3& heading, std::vector<SquadInfo>& out) const;
  vector3 m_destination;
  vector3 m_reference;
  bool m_attackMove = false;
};

/// Hyperspace (type 24) and off-map hyperspace (type 32, decoded only), with the off-map option.
class HyperspaceOrder final : public SquadronListOrderBase {
 public:
  HyperspaceOrder(unsigned long player, SquadronIDList squadrons, const vector3& destination, const vector3& reference,
                  bool offMap, bool split = true);
  explicit HyperspaceOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  vector3 m_destination;
  vector3 m_reference;
  bool m_offMap = false;
};

class AttackOrder final : public SquadronList2SelectionBase {
 public:
  AttackOrder(unsigned long player, SquadronIDList squadrons, SobIDList targets, bool special, bool split = true);
  explicit AttackOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  bool m_special = false;
};

class BuildOrder final : public SobOrderBase {
 public:
  BuildOrder(unsigned long player, SobID facility, uint32_t job, bool add, SobID replace = SobID());
  explicit BuildOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  uint32_t m_job = 0;
  bool m_add = true;
  SobID m_replace;
};

class MoveWaypointOrder final : public SquadronListOrderBase {
 public:
  MoveWaypointOrder(unsigned long player, SquadronIDList squadrons, const vector3& start, std::vector<vector3> points,
                    uint32_t startIndex, bool forward, bool looped, bool split = true);
  explicit MoveWaypointOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  vector3 m_start;
  std::vector<vector3> m_points;
  uint32_t m_startIndex = 0;
  bool m_forward = true;
  bool m_looped = false;
};

class LaunchOrder final : public SquadronList2SobBase {
 public:
  LaunchOrder(unsigned long player, SquadronIDList squadrons, SobID carrier, bool launch, bool split = true);
  explicit LaunchOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  bool m_launch = false;
};

// The alliance actions (AllianceOrderAction) are the alliance service's own.

class AllianceOrder final : public Order {
 public:
  AllianceOrder(unsigned long player, uint32_t other, uint32_t action);
  explicit AllianceOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  uint32_t m_other = 0;
  uint32_t m_action = 0;
};

class AllianceTransferOrder final : public Order {
 public:
  AllianceTransferOrder(unsigned long player, uint32_t receiver, int32_t amount, SquadronIDList squadrons);
  explicit AllianceTransferOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  uint32_t m_receiver = 0;
  int32_t m_amount = 0;
  SquadronIDList m_squadrons;
};

class PauseQueueOrder final : public SobOrderBase {
 public:
  PauseQueueOrder(unsigned long player, SobID facility, uint32_t buildType);
  explicit PauseQueueOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  uint32_t m_buildType = 0;
};

class MoveToTopOfBuildQueue final : public SobOrderBase {
 public:
  MoveToTopOfBuildQueue(unsigned long player, SobID facility, uint32_t job);
  explicit MoveToTopOfBuildQueue(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  uint32_t m_job = 0;
};

/// A squadron order with one 32-bit value: the strike-group formation, the tactics or the
/// strike group.
template <OrderType Type>
class SquadronValueOrder final : public SquadronListOrderBase {
 public:
  SquadronValueOrder(unsigned long player, SquadronIDList squadrons, uint32_t value, bool split = true)
      : SquadronListOrderBase(Type, player, std::move(squadrons), split), m_value(value) {}
  explicit SquadronValueOrder(ByteReader& in) : SquadronListOrderBase(in), m_value(in.U32BE()) {}
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override {
    SquadronListOrderBase::Serialize(out);
    out.U32BE(m_value);
  }
  uint32_t m_value = 0;
};
using FormStrikeGroupOrder = SquadronValueOrder<OT_FormStrikeGroup>;
using SetTacticsOrder = SquadronValueOrder<OT_SetTactics>;
using AddToStrikeGroupOrder = SquadronValueOrder<OT_AddToStrikeGroup>;

/// A squadron order with the split flag and one on/off option.
template <OrderType Type>
class SquadronSwitchOrder final : public SquadronListOrderBase {
 public:
  SquadronSwitchOrder(unsigned long player, SquadronIDList squadrons, bool on, bool split = true)
      : SquadronListOrderBase(Type, player, std::move(squadrons), split), m_on(on) {}
  explicit SquadronSwitchOrder(ByteReader& in) : SquadronListOrderBase(in), m_on(hasFlag(OF_Option)) {}
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override {
    setFlag(OF_Option, m_on);
    SquadronListOrderBase::Serialize(out);
  }
  bool m_on = false;
};
using CloakOrder = SquadronSwitchOrder<OT_Cloak>;
using DefenseFieldOrder = SquadronSwitchOrder<OT_DefenseField>;

class MoveToSobOrder final : public SquadronList2SobBase {
 public:
  MoveToSobOrder(unsigned long player, SquadronIDList squadrons, SobID target, const vector3& offset,
                 const vector3& from, bool split = true);
  explicit MoveToSobOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  vector3 m_offset;
  vector3 m_from;
};

class SetRallyPointOrder final : public SquadronList2SobBase {
 public:
  SetRallyPointOrder(unsigned long player, SquadronIDList squadrons, SobID rallyObject, const vector3& point,
                     bool split = true);
  explicit SetRallyPointOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  vector3 m_point;
};

class LayMinesOrder final : public SquadronListOrderBase {
 public:
  LayMinesOrder(unsigned long player, SquadronIDList squadrons, const vector3& a, const vector3& b, const vector3& c,
                bool split = true);
  explicit LayMinesOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  vector3 m_corners[3];
};

class MoveTempWaypointOrder final : public SquadronList2SobBase {
 public:
  MoveTempWaypointOrder(unsigned long player, SquadronIDList squadrons, SobID finalTarget, std::vector<vector3> points,
                        bool split = true);
  explicit MoveTempWaypointOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  std::vector<vector3> m_points;
};

/// A chat message as it travels in a chat order.
struct GameMsg_Chat {
  uint8_t sender = 0;
  uint8_t recipient = 0;
  uint32_t kind = 0;  ///< 1 private, 2 the sender's team, 3 everyone, 4 local copy
  std::u32string text;
};

class ChatOrder final : public Order {
 public:
  ChatOrder(unsigned long player, GameMsg_Chat message);
  explicit ChatOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  /// The sender's own copy after sending: recipient 254 (team) or 255 (everyone), kind 4.
  void MakePrivateCopy();
  GameMsg_Chat m_message;
};

class UnpauseOrder final : public Order {
 public:
  UnpauseOrder(unsigned long player, uint32_t frame);
  explicit UnpauseOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  uint32_t m_frame = 0;
};

class DropPlayerOrder final : public Order {
 public:
  DropPlayerOrder(unsigned long player, uint32_t networkID);
  explicit DropPlayerOrder(ByteReader& in);
  void Execute() const override { runHandler(); }
  void Serialize(ByteWriter& out) const override;
  uint32_t m_networkID = 0;
};
