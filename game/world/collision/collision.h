#pragma once
// The collision primitives live in core so that the joint hierarchies of the models, below
// the world, test segments against joint boxes and meshes with the same code.
#include "core/math/collision.h"
