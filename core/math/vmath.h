#pragma once
// Every math value type and helper in one include.

#include "core/math/color.h"
#include "core/math/interp.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/rect.h"
#include "core/math/scalar.h"
#include "core/math/vector.h"
