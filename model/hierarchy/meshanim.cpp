/*
 * Hold joints all share one animator, created on first use.
 */
#include "model/hierarchy/meshanim.h"

AnimJointHold::AnimJointHold() : MeshAnimJoint(AnimatorHold::instance()) {}

AnimatorHold* AnimatorHold::instance() {
  static AnimatorHold hold;
  return &hold;
}
