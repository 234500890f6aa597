#pragma once
// Animation files for the tests, written by the project's writer and read back through the
// importer, and an owner whose hierarchy mirrors a small joint tree.

#include <memory>
#include <string>
#include <vector>

#include "core/streams/ramstream.h"
#include "model/anim/animators.h"
#include "model/anim/madheader.h"
#include "model/anim/madwriter.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"
#include "model/hierarchy/hierarchy_fixture.h"

/// A curve of two keys joined by a straight line (tangents along the segment).
inline MadCurveDesc LineCurve(const std::string& name, double t0, double v0, double t1, double v1) {
  MadCurveDesc curve;
  curve.name = name;
  const float slope = static_cast<float>((v1 - v0) / (t1 - t0));
  for (auto [t, v] : {std::pair{t0, v0}, std::pair{t1, v1}}) {
    MadKeyDesc key;
    key.time = t;
    key.value = v;
    key.inX = key.outX = 1.0f;
    key.inY = key.outY = slope;
    curve.keys.push_back(key);
  }
  return curve;
}

inline MadAnimationDesc Animation(const std::string& name, float start, float end, float loopStart, float loopEnd,
                                  std::vector<MadJointDesc> joints) {
  MadAnimationDesc animation;
  animation.name = name;
  animation.start = start;
  animation.end = end;
  animation.loopStart = loopStart;
  animation.loopEnd = loopEnd;
  animation.joints = std::move(joints);
  return animation;
}

/// Imports bytes against hierarchy; error receives the message of a failed import.
inline std::unique_ptr<MadHeader> ImportMad(std::vector<uint8_t> bytes, HierarchyStatic* hierarchy,
                                            std::string* error = nullptr) {
  RamStream stream;
  stream.Attach(bytes.data(), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  stream.SetStreamName("test.mad");
  std::string ignored;
  return MadHeader::importStream(stream, hierarchy, error != nullptr ? error : &ignored);
}

/// An object with a joint hierarchy mirrored from a tree and the tree's animation file.
struct TestMadOwner : MadOwner {
  explicit TestMadOwner(const std::vector<VodJoint>& joints, const MadFile& file) : tree(ImportTree(joints)) {
    header = ImportMad(madBytes(file), tree.hierarchy.get());
    hierarchy = std::make_unique<HierarchyDynamic>();
    hierarchy->mirrorStatic(tree.hierarchy.get());
  }
  ~TestMadOwner() { hierarchy.reset(); }
  HierarchyDynamic* madHierarchy() const override { return hierarchy.get(); }
  const MadHeader* madHeader() const override { return header.get(); }
  bool madIsZombie() const override { return zombie; }
  HierarchyJoint* joint(const char* name) const { return tree.hierarchy->getJoint(name); }

  ImportedTree tree;
  std::unique_ptr<MadHeader> header;
  std::unique_ptr<HierarchyDynamic> hierarchy;
  bool zombie = false;
};
