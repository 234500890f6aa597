/*
 * Keeps a tree of screen rectangles, walks it to hand out mouse and key events, and gathers during
 * the walk the list that regDraw paints. The walk takes children before parents, carrying a mask
 * of the events still on offer; the list is painted backwards, so the first sibling sees input
 * first and lies on top. Key handlers only queue events for the next walk. One shared State holds
 * the slots, focus, press owners and draw list, and regStartup must run before regUpdate or
 * regDraw does anything. A region removed while being processed goes once the walk is back at its
 * parent.
 */
#include "ui/region/region.h"

#include <cstdint>
#include <memory>

#include "base/cmdline.h"
#include "core/debug.h"
#include "ui/region/regiondraw.h"
#include "ui/region/upcalls.h"

namespace {

// The six button presses in the order they are processed: left, right, middle, then their
// double clicks. A double click counts as the plain button unless the filter wants it.
struct Button {
  int key;
  unsigned int held;
  unsigned int pressed;
  unsigned int released;
  unsigned int owned;
};
constexpr Button kButtons[] = {
    {1, RPE_HoldLeft, RPE_PressLeft, RPE_ReleaseLeft, RSF_OwnLeft},
    {2, RPE_HoldRight, RPE_PressRight, RPE_ReleaseRight, RSF_OwnRight},
    {4, RPE_HoldCentre, RPE_PressCentre, RPE_ReleaseCentre, RSF_OwnCentre},
    {6, RPE_DoubleHoldLeft, RPE_DoublePressLeft, RPE_DoubleReleaseLeft, RSF_OwnDoubleLeft},
    {7, RPE_DoubleHoldRight, RPE_DoublePressRight, RPE_DoubleReleaseRight, RSF_OwnDoubleRight},
    {248, RPE_DoubleHoldCentre, RPE_DoublePressCentre, RPE_DoubleReleaseCentre, RSF_OwnDoubleCentre},
};
constexpr int kButtonCount = 6;
constexpr int kPlainButtons = 3;

// A press or release taken by a region is hidden from the regions processed after it.
constexpr unsigned int kTakenPressMask = 0xFE0781FF;
// What a region pending delete keeps of its descendants' filters: no event reaches them.
constexpr unsigned int kPendingFilterMask = 0xE0000000;
constexpr unsigned int kPending = RSF_DeletePending | RSF_ExcisePending;
// Disabled regions and those waiting for removal are still walked and tracked, but no event is
// sent to their process function.
constexpr unsigned int kUndeliverable = RSF_Disabled | kPending;
// The cursor's height is taken this much lower, so that a cursor exactly on the edge two
// regions share belongs to the lower one.
constexpr float kEdgeBias = 0.0001f;
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kAlt = 18;

// Every region lives in a slot of this table; its handle is the slot's index and generation,
// so the handle of a freed region never names the next region in its slot.
struct Slot {
  // Held by pointer, so a region keeps its address when the slot vector grows; the tree links are
  // plain pointers.
  std::unique_ptr<region> owned;
  uint16_t generation = 1;
};
// The index takes the handle's low 16 bits and the generation the 15 above, which keeps handles
// positive: slot 5 in generation 1 is 0x10005, or 65541.
constexpr uint32_t kMaxSlots = 0x10000;
constexpr uint16_t kMaxGeneration = 0x7FFF;

struct DrawEntry {
  RegionDrawFunc draw;
  region* reg;
};

struct State {
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  region* root = nullptr;
  int liveRegions = 0;
  // The region each held button belongs to, in kButtons order. While one is set, the other regions
  // get no mouse events.
  region* owners[kButtonCount] = {};
  // Kept in step with RSF_KeyFocus on the region; releaseRegion clears it before the region is
  // freed.
  region* keyFocus = nullptr;
  RegionInputFunc inputCallback = nullptr;
  RegionFrameFunc predraw = nullptr;
  RegionFrameFunc postdraw = nullptr;
  unsigned int drawFrame = 0;
  bool initialised = false;
  // The draw list, allocated at start-up so that no frame allocates for drawing.
  std::unique_ptr<DrawEntry[]> drawEntries;
  int drawCount = 0;
  bool renderingEnabled = true;
  bool drawing = false;
  // Counts the changes that can let a region join the draw list after its own walk: new
  // regions, visibility, moves between parents.
  unsigned int treeChanges = 0;
  // The buttons and the cursor as the outermost processing call found them: the input does
  // not change during a walk, and every region of it reads them.
  int walkDepth = 0;
  bool haveMouse = false;
  bool buttonDown[kButtonCount] = {};
  float cursorX = 0.0f;
  float cursorY = 0.0f;
};

constinit State s_state;

State& state() { return s_state; }

// The input service as the platform's registry holds it; null when there is none.
InputInterface* input() {
  NamedInterface* registry = NamedInterface::i();
  return registry != nullptr ? static_cast<InputInterface*>(registry->interfaceFind("input")) : nullptr;
}

region* allocRegion() {
  State& s = state();
  uint32_t index;
  if (!s.freeSlots.empty()) {
    index = s.freeSlots.back();
    s.freeSlots.pop_back();
  } else {
    if (s.slots.size() >= kMaxSlots) dbFatalf("Out of region handles: %u regions", static_cast<unsigned>(s.slots.size()));
    index = static_cast<uint32_t>(s.slots.size());
    s.slots.emplace_back();
  }
  Slot& slot = s.slots[index];
  slot.owned = std::make_unique<region>();
  slot.owned->handle = static_cast<int>((uint32_t{slot.generation} << 16) | index);
  ++s.liveRegions;
  return slot.owned.get();
}

void freeRegion(region* reg) {
  State& s = state();
  const uint32_t index = static_cast<uint32_t>(reg->handle) & 0xFFFF;
  Slot& slot = s.slots[index];
  // Raised before the slot is reused, which makes old handles stop matching. It wraps from 0x7FFF
  // to 1, skipping 0, so handles never fall below 0x10000.
  slot.generation = slot.generation == kMaxGeneration ? 1 : static_cast<uint16_t>(slot.generation + 1);
  slot.owned.reset();
  s.freeSlots.push_back(index);
  --s.liveRegions;
}

region* rootRegion() {
  State& s = state();
  // Made on first use, so regions can be created before regStartup, and kept through regShutdown.
  if (s.root == nullptr) s.root = allocRegion();
  return s.root;
}

bool deliverable(const region* reg) { return (reg->status & kUndeliverable) == 0; }

void send(region* reg, unsigned int event, int data1 = 0, int data2 = 0) {
  // The call may delete reg; during a walk that only marks it, so the status can still be written
  // afterwards.
  if (reg->processFunction(reg, reg->userID, event, data1, data2) & RPR_Dirty) reg->status |= RSF_Dirty;
}

void markSubtreeDirty(region* reg) {
  reg->status |= RSF_Dirty;
  for (region* child = reg->firstChild; child != nullptr; child = child->next) markSubtreeDirty(child);
}

// reg keeps its own filter, since releaseRegion still has to see whether it was modal.
void stripDescendantFilters(region* reg) {
  for (region* child = reg->firstChild; child != nullptr; child = child->next) {
    child->filter &= kPendingFilterMask;
    stripDescendantFilters(child);
  }
}

// Takes reg out of its sibling list (its children stay with it).
void detach(region* reg) {
  if (reg->previous != nullptr) {
    reg->previous->next = reg->next;
  } else if (reg->parent != nullptr) {
    reg->parent->firstChild = reg->next;
  }
  if (reg->next != nullptr) reg->next->previous = reg->previous;
  reg->previous = reg->next = nullptr;
}

// Puts reg into parent's children after previous (null: first).
void insertAfter(region* parent, region* previous, region* reg) {
  // previous must already be a child of parent. Inserting X after A in the list A, C gives A, X,
  // C.
  reg->parent = parent;
  reg->previous = previous;
  reg->next = previous != nullptr ? previous->next : parent->firstChild;
  if (reg->next != nullptr) reg->next->previous = reg;
  if (previous != nullptr) {
    previous->next = reg;
  } else {
    parent->firstChild = reg;
  }
}

void removeDrawEntries(region* reg) {
  State& s = state();
  const int entry = reg->drawEntry;
  if (entry < 0) return;
  reg->drawEntry = -1;
  if (s.drawing) {
    // The list is being walked: the entry stays, empty.
    s.drawEntries[entry] = {regNULLRenderFunction, nullptr};
    return;
  }
  // A region gone leaves no entry behind, so the list never holds more than the live regions.
  for (int i = entry + 1; i < s.drawCount; ++i) {
    // Removing B from A, B, C moves C from index 2 to 1, and its drawEntry has to follow; an
    // emptied entry has no region to update.
    s.drawEntries[i - 1] = s.drawEntries[i];
    if (s.drawEntries[i - 1].reg != nullptr) s.drawEntries[i - 1].reg->drawEntry = i - 1;
  }
  --s.drawCount;
}

void removeKeyFunctions(const region* reg) {
  InputInterface* in = input();
  if (in == nullptr) return;
  for (const KeySeq& seq : reg->accelerators) {
    for (int k = 0; k < seq.count; ++k) in->removeKeyFunc(seq.keys[k]);
  }
}

// What every removal does before the region leaves the tree.
void releaseRegion(region* reg) {
  State& s = state();
  // Disabling a modal region gives its ancestors their keys back, which needs the parent links and
  // so comes before detach.
  if ((reg->filter & RPE_Modal) != 0 && (reg->status & RSF_Disabled) == 0) regSetDisabled(reg, true);
  for (region*& owner : s.owners) {
    if (owner == reg) owner = nullptr;
  }
  if (s.keyFocus == reg) s.keyFocus = nullptr;
  removeDrawEntries(reg);
  removeKeyFunctions(reg);
}

// Children first, then the region, so that a parent joins after them and is drawn before them.
// A subtree already walked in this frame, with nothing changed since, has nothing to add.
void joinDrawList(region* reg) {
  State& s = state();
  if (reg->joinedFrame == s.drawFrame && reg->joinedChanges == s.treeChanges) return;
  for (region* child = reg->firstChild; child != nullptr; child = child->next) joinDrawList(child);
  // Visibility is the region's own: visible children of a hidden region still join. lastDrawFrame
  // keeps a second walk in the same frame from adding the region twice, which regDrawListAdd
  // treats as fatal.
  if ((reg->status & RSF_Visible) != 0 && reg->lastDrawFrame < s.drawFrame) {
    regDrawListAdd(reg);
    reg->lastDrawFrame = s.drawFrame;
  }
  reg->joinedFrame = s.drawFrame;
  reg->joinedChanges = s.treeChanges;
}

// One held button is enough: during a drag only the owner gets mouse events, enter and exit
// included.
bool pressOwnedByAnother(const region* reg) {
  for (const region* owner : state().owners) {
    if (owner != nullptr && owner != reg) return true;
  }
  return false;
}

void readMouse() {
  State& s = state();
  const InputInterface* in = input();
  s.haveMouse = in != nullptr;
  if (in == nullptr) return;
  for (int b = 0; b < kButtonCount; ++b) s.buttonDown[b] = in->keyIsDown(kButtons[b].key);
  in->getCursorPosition(s.cursorX, s.cursorY);
}

unsigned int processMouse(region* reg, unsigned int mask) {
  State& s = state();
  if (!s.haveMouse) return mask;
  bool down[kButtonCount];
  for (int b = 0; b < kPlainButtons; ++b) {
    const bool plain = s.buttonDown[b];
    const bool twice = s.buttonDown[b + kPlainButtons];
    // For a region that does not want double clicks, key 6 down reads as down[0]; for one that
    // does, it reads as down[3], and down[0] follows key 1 alone.
    const bool wantsDouble = (reg->filter & kButtons[b + kPlainButtons].pressed) != 0;
    down[b] = plain || (twice && !wantsDouble);
    down[b + kPlainButtons] = twice && wantsDouble;
  }
  const float x = s.cursorX;
  const float biasedY = s.cursorY - kEdgeBias;
  // The ranges include their start and exclude their end. At cursor height 100 the biased 99.9999
  // falls in the region from 0 to 100, not in the one from 100 to 200; x has no bias, so at x 100
  // the region starting there wins.
  const bool inside = x >= reg->x && x < reg->x + reg->width && biasedY >= reg->y && biasedY < reg->y + reg->height;
  if (inside && (reg->status & RSF_MouseInside) == 0) {
    // The flag follows the cursor even when the event is withheld, so a region enabled later gets
    // no late enter.
    reg->status |= RSF_MouseInside;
    if (deliverable(reg) && (mask & reg->filter & RPE_Enter) != 0) send(reg, RPE_Enter);
  } else if (!inside && (reg->status & RSF_MouseInside) != 0) {
    reg->status &= ~RSF_MouseInside;
    if (deliverable(reg) && (mask & reg->filter & RPE_Exit) != 0) send(reg, RPE_Exit);
  }
  const unsigned int incoming = mask;
  for (int b = 0; b < kButtonCount; ++b) {
    const Button& button = kButtons[b];
    if (down[b]) {
      if (s.owners[b] == reg) {
        // The owner gets the hold wherever the cursor is, so a drag may leave the region.
        if (deliverable(reg) && (mask & reg->filter & button.held) != 0) send(reg, button.held);
        // Undoes what an earlier button in this loop took from the mask, so the regions after this
        // one get what came in.
        mask = incoming;
      } else if (s.owners[b] == nullptr && inside) {
        // The region under the mouse owns the press even when it does not want it.
        s.owners[b] = reg;
        if (deliverable(reg) && (mask & reg->filter & button.pressed) != 0) {
          send(reg, button.pressed);
          // Records that the press was delivered; the release below depends on it, so a press that
          // was withheld brings no release.
          reg->status |= button.owned;
          mask &= kTakenPressMask;
        }
      }
    } else {
      if (s.owners[b] == reg) s.owners[b] = nullptr;
      if ((reg->status & button.owned) != 0) {
        if (deliverable(reg) && (mask & reg->filter & button.released) != 0) send(reg, button.released);
        // Cleared even when the release was withheld, or it would be sent at a later walk.
        reg->status &= ~button.owned;
        mask &= kTakenPressMask;
      }
    }
  }
  return mask;
}

bool isDigitKey(int key) { return key >= '0' && key <= '9'; }
bool isModifierKey(int key) { return key == kShift || key == kControl || key == kAlt; }

// The sequence a pressed key completes: the longest whose other keys are held, the earlier of
// equally long ones; a lone key does not fire under a modifier unless it is a digit.
const KeySeq* matchPressed(const region* reg, int key, const InputInterface* in) {
  const KeySeq* chosen = nullptr;
  for (const KeySeq& seq : reg->accelerators) {
    // The count is tested before the last key is read, so an empty sequence never indexes
    // keys[-1].
    if (seq.event != INKE_KeyDown || seq.count == 0 || seq.keys[seq.count - 1] != key) continue;
    bool held = true;
    // The keys before the last must be held. With {17, 'S'} and {'S'} registered, S under control
    // picks the longer one; with {'S'} alone, the test after the loop rejects it.
    for (int k = 0; k + 1 < seq.count && held; ++k) held = in != nullptr && in->keyIsDown(seq.keys[k]);
    if (held && (chosen == nullptr || seq.count > chosen->count)) chosen = &seq;
  }
  // A modifier key is exempt because it is itself held when it is pressed and would rule itself
  // out.
  if (chosen != nullptr && chosen->count == 1 && in != nullptr && !isDigitKey(key) && !isModifierKey(key) &&
      (in->keyIsDown(kShift) || in->keyIsDown(kControl) || in->keyIsDown(kAlt)))
    return nullptr;
  return chosen;
}

// Only one-key sequences can fire on release, and the last one registered for a key wins, unlike
// the presses.
const KeySeq* matchReleased(const region* reg, int key) {
  const KeySeq* chosen = nullptr;
  for (const KeySeq& seq : reg->accelerators) {
    if (seq.event == INKE_KeyUp && seq.count == 1 && seq.keys[0] == key) chosen = &seq;
  }
  return chosen;
}

unsigned int keyEventBit(int kind) {
  switch (kind) {
    case INKE_KeyDown:
      return RPE_KeyDown;
    case INKE_KeyUp:
      return RPE_KeyUp;
    case INKE_KeyRepeat:
      return RPE_KeyRepeat;
    default:
      return 0;
  }
}

void walkFromRoot() {
  // Polled before the walk, since readMouse takes the button and cursor state once, when the
  // outermost walk starts.
  if (InputInterface* in = input()) in->pollMouse();
  regRegionProcess(rootRegion(), RPE_All);
}

}  // namespace

void regDrawListAdd(region* reg) {
  State& s = state();
  if (reg->drawEntry >= 0) {
    g_dbFilename = "region.cpp";
    dbFatalfAux("Tried to add a second time a region drawing callback 0x%x for region 0x%x.  ",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(reg->drawFunction)), static_cast<unsigned>(reg->handle));
  }
  if (s.drawCount >= REG_DrawEntries || !s.drawEntries) {
    g_dbFilename = "region.cpp";
    dbFatalfAux("Tried to add render function 0x%x for region 0x%x.  All %d in use",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(reg->drawFunction)), static_cast<unsigned>(reg->handle),
                REG_DrawEntries);
  }
  s.drawEntries[s.drawCount] = {reg->drawFunction, reg};
  reg->drawEntry = s.drawCount++;
}

int regDrawListCount() { return state().drawCount; }

bool regStartup() {
  State& s = state();
  if (s.initialised) return true;
  s.drawEntries = std::make_unique<DrawEntry[]>(REG_DrawEntries);
  s.drawCount = 0;
  s.renderingEnabled = !CmdLine::Exist("noRender");
  for (region*& owner : s.owners) owner = nullptr;
  s.keyFocus = nullptr;
  region* root = rootRegion();
  root->x = root->y = root->width = root->height = 0.0f;
  root->status = RSF_Visible;
  root->filter = 0;
  root->userID = 0;
  root->drawFunction = regNULLRenderFunction;
  root->processFunction = regNULLProcessFunction;
  root->keysEnabled = true;
  root->drawEntry = -1;
  root->lastDrawFrame = s.drawFrame;
  root->joinedFrame = ~0u;
  s.initialised = true;
  if (InputInterface* in = input()) in->setGenericKeyFunc(regGenericKeyHandler, 0);
  return true;
}

bool regShutdown() {
  State& s = state();
  if (!s.initialised) return true;
  // Must not run during a walk: regRegionDelete only marks a region being processed, and the loop
  // below goes on until each child is gone.
  region* root = rootRegion();
  while (root->firstChild != nullptr) regRegionDelete(root->firstChild);
  regRemoveAllAccelaratorSequences(root);
  root->keyEvents.clear();
  root->drawEntry = -1;
  s.drawEntries.reset();
  s.drawCount = 0;
  s.keyFocus = nullptr;
  s.initialised = false;
  if (InputInterface* in = input()) in->removeGenericKeyFunc(regGenericKeyHandler);
  return true;
}

region* regRoot() { return rootRegion(); }

region* regFromHandle(int handle) {
  const State& s = state();
  const uint32_t bits = static_cast<uint32_t>(handle);
  const uint32_t index = bits & 0xFFFF;
  if (handle <= 0 || index >= s.slots.size()) return nullptr;
  const Slot& slot = s.slots[index];
  // Once slot 5 has been freed and reused, its generation is 2, so the old 0x10005 gives null
  // while 0x20005 names the new region.
  return slot.owned != nullptr && slot.generation == (bits >> 16) ? slot.owned.get() : nullptr;
}

region* regChildAlloc(region* parent, int userID, float x, float y, float width, float height, int,
                      unsigned int filter, bool adopt) {
  if (parent == nullptr) parent = rootRegion();
  region* reg = allocRegion();
  ++state().treeChanges;
  reg->x = x;
  reg->y = y;
  reg->width = width;
  reg->height = height;
  reg->userID = userID;
  reg->filter = filter;
  reg->status = RSF_Visible | RSF_Dirty;
  reg->drawFunction = regNULLRenderFunction;
  reg->processFunction = regNULLProcessFunction;
  if (adopt) {
    // reg takes over the parent's whole child list and becomes its only child, which puts it
    // between the two.
    reg->parent = parent;
    reg->firstChild = parent->firstChild;
    for (region* child = reg->firstChild; child != nullptr; child = child->next) child->parent = reg;
    parent->firstChild = reg;
  } else {
    // Appended last, so a new region starts behind its siblings.
    region* last = parent->firstChild;
    while (last != nullptr && last->next != nullptr) last = last->next;
    insertAfter(parent, last, reg);
  }
  // Enabling is what takes the keys away from the ancestors of a modal region; it needs the parent
  // link set above.
  if ((filter & RPE_Modal) != 0) regSetDisabled(reg, false);
  return reg;
}

region* regChildAllocFromData(const char* source, region* parent, int userID, float x, float y, float width,
                              float height, int unused, unsigned int filter, bool adopt) {
  // The root takes an entry of its own; every region may join the draw list once a frame.
  if (state().liveRegions >= REG_DrawEntries) {
    dbTracef("%s: region refused: the %d draw entries would not hold it", source != nullptr ? source : "",
             REG_DrawEntries);
    return nullptr;
  }
  return regChildAlloc(parent, userID, x, y, width, height, unused, filter, adopt);
}

RegionProcessFunc regFunctionSet(region* reg, RegionProcessFunc function) {
  const RegionProcessFunc previous = reg->processFunction;
  reg->processFunction = function != nullptr ? function : regNULLProcessFunction;
  return previous;
}

RegionLuaFunc regLuaFunctionSet(region* reg, RegionLuaFunc function) {
  const RegionLuaFunc previous = reg->luaFunction;
  reg->luaFunction = function;
  return previous;
}

RegionDrawFunc regDrawFunctionSet(region* reg, RegionDrawFunc function) {
  const RegionDrawFunc previous = reg->drawFunction;
  reg->drawFunction = function != nullptr ? function : regNULLRenderFunction;
  return previous;
}

void regSetVisibility(region* reg, bool visible) {
  ++state().treeChanges;
  if (visible) {
    reg->status |= RSF_Visible;
  } else {
    // An entry already in the draw list stays, so a region hidden after joining is still drawn
    // this frame.
    reg->status &= ~RSF_Visible;
  }
}

void regSetDisabled(region* reg, bool disabled) {
  State& s = state();
  if (disabled) {
    reg->status |= RSF_Disabled;
    reg->keysEnabled = false;
    if (reg->drawEntry >= 0) {
      // Emptied in place, not removed, so the other regions' indices hold and this may happen
      // while regDraw runs.
      s.drawEntries[reg->drawEntry] = {regNULLRenderFunction, nullptr};
      reg->drawEntry = -1;
    }
  } else {
    reg->status &= ~RSF_Disabled;
    reg->keysEnabled = true;
  }
  if ((reg->filter & RPE_Modal) == 0) return;
  // For a modal dialog in a panel under the root, enabling the dialog turns off the keys of panel
  // and root, and disabling it turns them on again. An enabled modal ancestor ends the climb: it
  // and those above it are left as they are.
  for (region* ancestor = reg->parent; ancestor != nullptr; ancestor = ancestor->parent) {
    if ((ancestor->filter & RPE_Modal) != 0 && (ancestor->status & RSF_Disabled) == 0) break;
    ancestor->keysEnabled = disabled;
  }
}

void regKeyFocusRegionSet(region* reg) {
  State& s = state();
  if (s.keyFocus != nullptr) s.keyFocus->status &= ~RSF_KeyFocus;
  s.keyFocus = reg;
  if (reg != nullptr) reg->status |= RSF_KeyFocus;
}

void regClaimMousePress(region* reg) {
  State& s = state();
  for (int b = 0; b < kButtonCount; ++b) {
    if (s.owners[b] == nullptr) continue;
    // The flag moves with the button, so reg gets the release and the old owner does not.
    s.owners[b]->status &= ~kButtons[b].owned;
    s.owners[b] = reg;
    reg->status |= kButtons[b].owned;
  }
}

void regSiblingMoveToFront(region* reg) {
  region* parent = reg->parent;
  if (parent == nullptr) return;
  detach(reg);
  region* after = nullptr;
  if ((reg->status & RSF_StayInFront) == 0) {
    // The scan expects the regions that stay in front at the head of the list. With P one of them,
    // moving B forward in P, A, B gives P, B, A.
    for (region* sibling = parent->firstChild; sibling != nullptr && (sibling->status & RSF_StayInFront) != 0;
         sibling = sibling->next)
      after = sibling;
  }
  insertAfter(parent, after, reg);
}

void regRegionDelete(region* reg) {
  if (reg == nullptr || reg == state().root) return;
  // Callers up the stack still use a region being processed, so it is only marked; its parent's
  // loop in regRegionProcess deletes it.
  if ((reg->status & RSF_Processing) != 0) {
    reg->status |= RSF_DeletePending;
    if ((reg->filter & RPE_AllKeys) != 0) regKeyFocusRegionSet(nullptr);
    stripDescendantFilters(reg);
    return;
  }
  while (reg->firstChild != nullptr) regRegionDelete(reg->firstChild);
  releaseRegion(reg);
  detach(reg);
  freeRegion(reg);
}

void regRegionExcise(region* reg) {
  if (reg == nullptr || reg == state().root) return;
  if ((reg->status & RSF_Processing) != 0) {
    reg->status |= RSF_ExcisePending;
    return;
  }
  releaseRegion(reg);
  ++state().treeChanges;
  // The children take the region's place among its siblings, in their order.
  region* parent = reg->parent;
  region* after = reg->previous;
  detach(reg);
  for (region* child = reg->firstChild; child != nullptr;) {
    // Read first, since insertAfter overwrites it. Excising R with children x, y from A, R, C
    // leaves A, x, y, C.
    region* next = child->next;
    insertAfter(parent, after, child);
    after = child;
    child = next;
  }
  reg->firstChild = nullptr;
  freeRegion(reg);
}

int regAddAccSeqArray(region* reg, int event, int data1, int data2, int count, const int* keys,
                      const char* luaCommand) {
  if (reg == nullptr) return -1;
  if (count < 1 || count > REG_SequenceKeys || keys == nullptr) {
    dbTracef("Region %d: accelerator sequence of %d keys refused (1 to %d keys)", reg->userID, count, REG_SequenceKeys);
    return -1;
  }
  KeySeq seq;
  for (int k = 0; k < count; ++k) {
    if (keys[k] < 0 || keys[k] > 255) {
      dbTracef("Region %d: accelerator sequence refused: key %d is no key code (0 to 255)", reg->userID, keys[k]);
      return -1;
    }
    seq.keys[k] = static_cast<uint8_t>(keys[k]);
  }
  seq.count = static_cast<uint8_t>(count);
  seq.event = event;
  seq.data1 = data1;
  seq.data2 = data2;
  if (luaCommand != nullptr) seq.luaCommand = luaCommand;
  reg->accelerators.push_back(std::move(seq));
  if (InputInterface* in = input()) {
    // The handle is registered, not the pointer, so a key call that arrives after the region is
    // gone finds null and is dropped.
    for (int k = 0; k < count; ++k) in->setKeyFunc(keys[k], regKeyHandler, reg->handle);
  }
  return static_cast<int>(reg->accelerators.size()) - 1;
}

void regRemoveAllAccelaratorSequences(region* reg) {
  if (reg == nullptr) return;
  removeKeyFunctions(reg);
  reg->accelerators.clear();
}

void regKeyHandler(int key, KeyEvent event, int context) {
  region* reg = regFromHandle(context);
  // While a region holds the key focus, regGenericKeyHandler queues the key for it, and the other
  // regions' sequences rest.
  if (reg == nullptr || state().keyFocus != nullptr) return;
  reg->keyEvents.push_back({key, event});
}

void regGenericKeyHandler(int key, KeyEvent event, int) {
  if (region* focus = state().keyFocus) focus->keyEvents.push_back({key, event});
}

void regSetInputCB(RegionInputFunc function) { state().inputCallback = function; }

RegionFrameFunc regSetPredrawFunction(RegionFrameFunc function) {
  const RegionFrameFunc previous = state().predraw;
  state().predraw = function;
  return previous;
}

RegionFrameFunc regSetPostdrawFunction(RegionFrameFunc function) {
  const RegionFrameFunc previous = state().postdraw;
  state().postdraw = function;
  return previous;
}

bool regSetRenderingEnabled(bool enabled) {
  const bool previous = state().renderingEnabled;
  state().renderingEnabled = enabled;
  return previous;
}

unsigned int regRegionProcess(region* reg, unsigned int mask) {
  State& s = state();
  if (s.walkDepth++ == 0) readMouse();
  reg->status |= RSF_Processing;
  if ((reg->status & RSF_PropagateDirty) != 0) {
    markSubtreeDirty(reg);
    reg->status &= ~RSF_PropagateDirty;
  }
  for (region* child = reg->firstChild; child != nullptr;) {
    // The mask left by one child goes to the next sibling and at last to reg, so a press taken in
    // front stays hidden from those behind.
    mask = regRegionProcess(child, mask);
    // Read after the child's events: they may have removed the sibling after it.
    region* next = child->next;
    if ((child->status & RSF_DeletePending) != 0) {
      regRegionDelete(child);
    } else if ((child->status & RSF_ExcisePending) != 0) {
      // next was read before this, so the children that move up into the list are not walked a
      // second time.
      regRegionExcise(child);
    }
    child = next;
  }
  // Every key event bit must pass both mask and filter; holding the key focus overrides mask,
  // filter and keysEnabled at this point.
  if (((mask & reg->filter & RPE_AllKeys) == RPE_AllKeys && reg->keysEnabled) || (reg->status & RSF_KeyFocus) != 0) {
    // By index: a delivered event may queue another.
    for (size_t i = 0; i < reg->keyEvents.size(); ++i) {
      const RegionKeyEvent event = reg->keyEvents[i];
      regProcessKeyEvent(reg, event);
      if (s.inputCallback != nullptr) s.inputCallback(event.key, event.event);
    }
  }
  // Keys that were not delivered are dropped, not kept for the next walk.
  reg->keyEvents.clear();
  if (!pressOwnedByAnother(reg) && (reg->filter & RPE_AllMouse) != 0) mask = processMouse(reg, mask);
  reg->status &= ~RSF_Processing;
  if (s.initialised) joinDrawList(reg);
  reg->status &= ~RSF_Dirty;
  --s.walkDepth;
  // An enabled modal region empties the mask, so later siblings and ancestors are offered nothing;
  // the holder of the key focus still gets its keys.
  if ((mask & reg->filter & RPE_Modal) != 0 && (reg->status & RSF_Disabled) == 0) return 0;
  return mask;
}

void regProcessKeyEvent(region* reg, const RegionKeyEvent& event) {
  const InputInterface* in = input();
  const KeySeq* chosen = nullptr;
  if (event.event == INKE_KeyUp) {
    chosen = matchReleased(reg, event.key);
  } else if (event.event == INKE_KeyDown) {
    chosen = matchPressed(reg, event.key, in);
  }
  KeySeq seq;
  if (chosen != nullptr) {
    // A copy: the Lua command or the process function may replace the region's sequences.
    seq = *chosen;
  } else if ((reg->status & RSF_KeyFocus) != 0) {
    // No sequence matches: the focus region gets the bare key, with the key code as both data
    // values. This is the only way a repeat is delivered, as the two matchers leave it out.
    seq.count = 1;
    seq.keys[0] = static_cast<uint8_t>(event.key);
    seq.event = event.event;
    seq.data1 = seq.data2 = event.key;
  } else {
    return;
  }
  if (!seq.luaCommand.empty()) {
    // A command replaces the event: with one set, the process function is not called.
    if ((reg->status & kPending) == 0 && reg->luaFunction != nullptr) reg->luaFunction(reg, seq.luaCommand.c_str());
    return;
  }
  const unsigned int bit = keyEventBit(seq.event);
  if (bit != 0 && deliverable(reg) && (reg->filter & bit) != 0) send(reg, bit, seq.data1, seq.data2);
}

void regUpdate(float elapsed) {
  if (!state().initialised) return;
  walkFromRoot();
  regionUpCalls().screenManagerUpdate(elapsed);
}

void regDraw(float) {
  State& s = state();
  if (!s.initialised) return;
  if (s.predraw != nullptr) s.predraw();
  if (s.renderingEnabled) {
    s.drawing = true;
    // Backwards, because children join before their parents and front siblings before those
    // behind; what is drawn last lies on top.
    for (int i = s.drawCount - 1; i >= 0; --i) {
      // Copied, as a draw function may remove its region and so empty the entry.
      const DrawEntry entry = s.drawEntries[i];
      if (entry.reg != nullptr) entry.draw(entry.reg);
    }
    s.drawing = false;
    ++s.drawFrame;
    regionUpCalls().screenManagerDraw();
  }
  if (s.postdraw != nullptr) s.postdraw();
  for (int i = 0; i < s.drawCount; ++i) {
    // regDrawListAdd accepts a region only while its index is negative, so the indices are reset
    // together with the list, even with rendering off.
    if (s.drawEntries[i].reg != nullptr) s.drawEntries[i].reg->drawEntry = -1;
  }
  s.drawCount = 0;
}

unsigned int regNULLProcessFunction(region*, int, unsigned int, int, int) { return 0; }
void regNULLRenderFunction(region*) {}

// Runs a full walk at once, so queued keys are delivered along with the mouse; the screen manager
// is not updated.
void Region::MouseEvent(unsigned int) {
  if (state().initialised) walkFromRoot();
}
