#pragma once
// The region tree: the interface's lowest input and drawing layer. A tree of rectangles in
// normalised screen coordinates (0 to 1, y up from the bottom of the window), each with a
// process function that receives mouse and key events, a draw function, and a Lua function
// for the commands of its accelerator key sequences. Screens place their regions in it; the
// main game screen is one region covering the whole screen.
//
// Each frame regUpdate polls the mouse and walks the tree from the root, front-most child
// first, delivering the mouse and the queued key events and collecting the visible regions
// into a fixed draw list of 512 entries; regDraw then runs the predraw function, draws the
// collected regions back to front (parents before their children), the screen manager's
// screens, and the postdraw function. Region::MouseEvent walks the tree the same way when a
// mouse button reports between frames.
//
// The input layer's key functions carry a region's handle as their context word, never its
// address: a handle of a region that is gone is ignored.
//
// Main thread only. Fatal, as broken invariants of the program: a region joining one frame's
// draw list twice, or more than 512 entries in it. Regions made from screen files go through
// regChildAllocFromData, which refuses with a trace a region the draw list could not hold;
// accelerator sequences with a bad key count or key code are refused with a trace.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platinterface.h"

struct region;

/// Receives an event (one of the event bits) with its two data words; answers flags
/// (RPR_Dirty marks the region dirty).
using RegionProcessFunc = unsigned int (*)(region* reg, int userID, unsigned int event, int data1, int data2);
using RegionDrawFunc = void (*)(region* reg);
/// Receives the Lua command of a matched accelerator sequence.
using RegionLuaFunc = void (*)(region* reg, const char* command);
/// Called after each key event a region processed, with its key code and kind.
using RegionInputFunc = void (*)(int key, int event);
/// The predraw and postdraw functions.
using RegionFrameFunc = void (*)();

// Event bits: a region's filter, the mask passed down the tree, and the process function's
// event argument.
inline constexpr unsigned int RPE_Enter = 0x1;
inline constexpr unsigned int RPE_Exit = 0x2;
inline constexpr unsigned int RPE_HoldLeft = 0x40;
inline constexpr unsigned int RPE_HoldRight = 0x80;
inline constexpr unsigned int RPE_HoldCentre = 0x100;
inline constexpr unsigned int RPE_PressLeft = 0x200;
inline constexpr unsigned int RPE_PressRight = 0x400;
inline constexpr unsigned int RPE_PressCentre = 0x800;
inline constexpr unsigned int RPE_ReleaseLeft = 0x1000;
inline constexpr unsigned int RPE_ReleaseRight = 0x2000;
inline constexpr unsigned int RPE_ReleaseCentre = 0x4000;
inline constexpr unsigned int RPE_KeyDown = 0x8000;
inline constexpr unsigned int RPE_KeyUp = 0x10000;
/// The input layer's key repeat.
inline constexpr unsigned int RPE_KeyRepeat = 0x20000;
/// A region that takes queued key events wants all four key bits.
inline constexpr unsigned int RPE_AllKeys = 0x78000;
inline constexpr unsigned int RPE_DoublePressLeft = 0x80000;
inline constexpr unsigned int RPE_DoublePressRight = 0x100000;
inline constexpr unsigned int RPE_DoublePressCentre = 0x200000;
inline constexpr unsigned int RPE_DoubleReleaseLeft = 0x400000;
inline constexpr unsigned int RPE_DoubleReleaseRight = 0x800000;
inline constexpr unsigned int RPE_DoubleReleaseCentre = 0x1000000;
inline constexpr unsigned int RPE_DoubleHoldLeft = 0x2000000;
inline constexpr unsigned int RPE_DoubleHoldRight = 0x4000000;
inline constexpr unsigned int RPE_DoubleHoldCentre = 0x8000000;
inline constexpr unsigned int RPE_AllMouse = 0x0FF87FFF;
/// Filter only: while the region is enabled, nothing processed after it in the same pass
/// receives events, and its ancestors take no key events.
inline constexpr unsigned int RPE_Modal = 0x40000000;
inline constexpr unsigned int RPE_All = 0xFFFFFFFF;
/// In a process function's answer: the region is dirty.
inline constexpr unsigned int RPR_Dirty = 0x2000;

// Status bits.
inline constexpr unsigned int RSF_PropagateDirty = 0x1;
inline constexpr unsigned int RSF_Disabled = 0x4;
inline constexpr unsigned int RSF_Dirty = 0x8;
inline constexpr unsigned int RSF_ExcisePending = 0x20;
inline constexpr unsigned int RSF_DeletePending = 0x40;
inline constexpr unsigned int RSF_Processing = 0x80;
inline constexpr unsigned int RSF_StayInFront = 0x100;
inline constexpr unsigned int RSF_KeyFocus = 0x200;
inline constexpr unsigned int RSF_Visible = 0x400;
inline constexpr unsigned int RSF_MouseInside = 0x800;
inline constexpr unsigned int RSF_OwnLeft = 0x1000;
inline constexpr unsigned int RSF_OwnRight = 0x2000;
inline constexpr unsigned int RSF_OwnCentre = 0x4000;
inline constexpr unsigned int RSF_OwnDoubleLeft = 0x10000;
inline constexpr unsigned int RSF_OwnDoubleRight = 0x20000;
inline constexpr unsigned int RSF_OwnDoubleCentre = 0x40000;

/// The capacity of the draw list.
inline constexpr int REG_DrawEntries = 512;
/// The most keys of one accelerator sequence.
inline constexpr int REG_SequenceKeys = 7;

/// An accelerator sequence: the keys held together (the last one reported), the key event kind
/// (0 pressed, 1 released), the two data words of its process event, and a Lua command
/// (empty when the sequence raises a process event).
struct KeySeq {
  uint8_t count = 0;
  uint8_t keys[REG_SequenceKeys] = {};
  int event = 0;
  int data1 = 0;
  int data2 = 0;
  std::string luaCommand;
};

/// A key event queued for a region since its last processing.
struct RegionKeyEvent {
  int key = 0;
  int event = 0;
};

/// A node of the tree; made by regChildAlloc, freed by regRegionDelete or regRegionExcise.
struct region {
  float x = 0.0f;
  float y = 0.0f;  ///< the lower edge
  float width = 0.0f;
  float height = 0.0f;
  RegionDrawFunc drawFunction = nullptr;
  RegionProcessFunc processFunction = nullptr;
  RegionLuaFunc luaFunction = nullptr;
  region* parent = nullptr;
  region* firstChild = nullptr;  ///< the front-most child
  region* previous = nullptr;
  region* next = nullptr;
  unsigned int filter = 0;
  unsigned int status = 0;
  std::vector<KeySeq> accelerators;
  std::vector<RegionKeyEvent> keyEvents;
  int userID = 0;
  /// The draw frame at which the region last joined the draw list.
  unsigned int lastDrawFrame = 0;
  bool keysEnabled = true;
  /// What the input layer's key functions carry for this region (never 0).
  int handle = 0;
  /// The region's entry in the current draw list, or -1.
  int drawEntry = -1;
  /// The draw frame and tree-change count of the last walk of this subtree into the draw list.
  unsigned int joinedFrame = ~0u;
  unsigned int joinedChanges = 0;
};

/// Rows of the application's start-up list; both answer true. Start-up allocates the draw
/// list (drawing off with the command-line option "noRender") and registers the generic key
/// handler; shut-down deletes every region below the root.
bool regStartup();
bool regShutdown();

/// The root of the tree (rectangle 0, 0, 0, 0).
region* regRoot();
/// The region whose handle is handle, or null when there is none (any more).
region* regFromHandle(int handle);

/// A new region (status visible and dirty, null draw and process functions) as the last child
/// of parent (null: the root); with adopt, as parent's only child, taking over its children.
/// The int is not kept. A modal region is enabled at once, so that its ancestors stop taking keys.
region* regChildAlloc(region* parent, int userID, float x, float y, float width, float height, int, unsigned int filter,
                      bool adopt);
/// regChildAlloc for a region that a screen file asks for: null, with a trace naming source,
/// when the draw list could not hold one more region.
region* regChildAllocFromData(const char* source, region* parent, int userID, float x, float y, float width,
                              float height, int, unsigned int filter, bool adopt);

/// Each answers the previous function; a null draw function stores regNULLRenderFunction.
RegionProcessFunc regFunctionSet(region* reg, RegionProcessFunc function);
RegionLuaFunc regLuaFunctionSet(region* reg, RegionLuaFunc function);
RegionDrawFunc regDrawFunctionSet(region* reg, RegionDrawFunc function);

void regSetVisibility(region* reg, bool visible);
/// Disabling also takes the region out of this frame's drawing. A modal region's change
/// passes to its ancestors' key taking, up to the first enabled modal ancestor.
void regSetDisabled(region* reg, bool disabled);
/// Moves the key focus to reg (null: nobody has it).
void regKeyFocusRegionSet(region* reg);
/// Makes reg the owner of every button press that has an owner.
void regClaimMousePress(region* reg);
/// Moves reg before its siblings; one that does not stay in front goes behind those that do.
void regSiblingMoveToFront(region* reg);
/// Deletes reg and its children, or, while reg is being processed, marks it to be deleted
/// when its processing returns to its parent. The root is not deleted.
void regRegionDelete(region* reg);
/// Removes reg, keeping its children under its parent (deferred like regRegionDelete).
void regRegionExcise(region* reg);

/// Appends an accelerator sequence of count keys (0 to 255) and answers its index; -1, with a
/// trace, for a count outside 1 to 7 or a key outside 0 to 255. The region's handle becomes
/// the input layer's key function of every key of the sequence. A null command raises events.
int regAddAccSeqArray(region* reg, int event, int data1, int data2, int count, const int* keys,
                      const char* luaCommand);
/// Removes the key functions of every key of every sequence, then the sequences.
void regRemoveAllAccelaratorSequences(region* reg);
/// The input layer's function for a key of a sequence: context is the region's handle.
void regKeyHandler(int key, KeyEvent event, int context);
/// The input layer's function for every key: queues it on the key-focus region.
void regGenericKeyHandler(int key, KeyEvent event, int context);

void regSetInputCB(RegionInputFunc function);
/// Each answers the previous function (null: none).
RegionFrameFunc regSetPredrawFunction(RegionFrameFunc function);
RegionFrameFunc regSetPostdrawFunction(RegionFrameFunc function);
/// Switches the drawing of regions and screens on or off; answers the previous setting.
bool regSetRenderingEnabled(bool enabled);

/// Processes reg and its children with mask; answers the mask for reg's next sibling.
unsigned int regRegionProcess(region* reg, unsigned int mask);
/// Matches one queued key event against reg's sequences and delivers it.
void regProcessKeyEvent(region* reg, const RegionKeyEvent& event);

/// The frame's work, with its time in seconds: polls the mouse and processes the tree, then
/// updates the screens; and the drawing.
void regUpdate(float elapsed);
void regDraw(float elapsed);

unsigned int regNULLProcessFunction(region* reg, int userID, unsigned int event, int data1, int data2);
void regNULLRenderFunction(region* reg);

namespace Region {
/// A mouse button reported between frames (its key code, unused): polls the mouse and
/// processes the tree from the root with every event bit.
void MouseEvent(unsigned int key);
}  // namespace Region
