#pragma once
// A model's animation file (".mad", beside the model): named animations, each moving some of
// the model's joints by curves on their translation and rotation channels. Read once per type,
// its joint names bound to the type's joint tree, and shared read-only by every object of the
// type; the animators play its animations.
//
// The file is outside input: a "MAD " form whose chunks must come in the order VERS, INFO,
// STRI, CURV, MARK (INFO sizes the rest, the names are offsets into STRI). A chunk out of
// order, counts that disagree with the chunk lengths or with INFO, a name offset outside the
// string table, a string table without a final zero or a curve index outside the curves
// fails the import with a message naming the file; nothing is read outside the chunk.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/anim/animcurve.h"

class ByteStream;
class HierarchyJoint;
class HierarchyStatic;
class IFF;
class IFFChunk;

/// One joint an animation drives: the joint (null when the tree has none of that name) and
/// the indices of its curves in the file's curve array.
struct MadJointMapEntry {
  HierarchyJoint* joint = nullptr;
  const char* name = nullptr;  ///< into the string table
  int32_t curveCount = 0;
  const int32_t* curves = nullptr;
};

struct MadAnimation {
  const char* name = nullptr;  ///< into the string table
  float startTime = 0.0f;
  float endTime = 0.0f;
  float loopStart = 0.0f;
  float loopEnd = 0.0f;
  int32_t jointCount = 0;
  const MadJointMapEntry* joints = nullptr;
};

class MadHeader {
 public:
  MadHeader() = default;
  MadHeader(const MadHeader&) = delete;
  MadHeader& operator=(const MadHeader&) = delete;

  /// Reads the file at path (a game path); null when it cannot be opened, holds no "MAD "
  /// form or is malformed (error, when given, says why, naming the file).
  static MadHeader* import(const char* path, HierarchyStatic* hierarchy, std::string* error = nullptr);
  /// The same from an open stream (named name in messages).
  static std::unique_ptr<MadHeader> importStream(ByteStream& stream, HierarchyStatic* hierarchy, std::string* error);

  /// The first animation of exactly that name (case-sensitive), or null.
  const MadAnimation* findAnimationByName(const char* name) const;

  int getAnimationCount() const { return static_cast<int>(m_animations.size()); }
  const MadAnimation& getAnimation(int i) const { return m_animations[static_cast<std::size_t>(i)]; }
  int getCurveCount() const { return static_cast<int>(m_curves.size()); }
  /// The curves are shared by every animator of the type; only their evaluation cache changes.
  AnimCurve* getCurve(int i) const { return &m_curves[static_cast<std::size_t>(i)]; }
  float getInfoValue() const { return m_infoValue; }
  int getHierarchyJointCount() const { return m_hierarchyJointCount; }

  // The chunk handlers; each answers 0 to go on, or ends the level on a malformed chunk.
  static int handle_MAD(IFF* iff, IFFChunk* chunk, void* slot, void* hierarchy);
  static int handle_VERS(IFF* iff, IFFChunk* chunk, void* slot, void* hierarchy);
  static int handle_INFO(IFF* iff, IFFChunk* chunk, void* slot, void* hierarchy);
  static int handle_STRI(IFF* iff, IFFChunk* chunk, void* slot, void* hierarchy);
  static int handle_CURV(IFF* iff, IFFChunk* chunk, void* slot, void* hierarchy);
  static int handle_MARK(IFF* iff, IFFChunk* chunk, void* slot, void* hierarchy);

 private:
  struct Load;
  // The name at offset in the string table, or null outside it.
  const char* stringAt(int32_t offset) const;

  float m_infoValue = 0.0f;
  int m_hierarchyJointCount = 0;
  int32_t m_declaredAnimations = 0;
  int32_t m_declaredCurves = 0;
  int32_t m_declaredEntries = 0;
  int32_t m_declaredIndices = 0;
  mutable std::vector<AnimCurve> m_curves;
  std::vector<MadAnimation> m_animations;
  std::vector<MadJointMapEntry> m_entries;
  std::vector<int32_t> m_indices;
  std::vector<char> m_strings;
};
