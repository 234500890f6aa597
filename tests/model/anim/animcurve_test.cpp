/*
 * Checks animation curves from their keys up to their drawing: evaluation inside and outside the
 * key range, key search, channel names, weighted segments and the polynomial root finder behind
 * them. The tests build curves key by key and compare evaluated values with ones worked out by
 * hand. A curve remembers the segment it evaluated last, so several tests ask in different orders
 * or call startEvaluation to drop what is remembered. The end of the file covers a vector of three
 * optional curves and the sequence of render calls that draws a curve.
 */
#include "model/anim/animcurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/rgltypes.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"

namespace {

// Keys (0, 0) and (1, 1) with unit tangents on both sides: the straight line v = t.
AnimCurve line(EtInfinityType pre, EtInfinityType post) {
  // The arguments of addKey are time, value, in-tangent x and y, then out-tangent x and y; a slope
  // is y over x.
  AnimCurve curve;
  curve.addKey(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  curve.addKey(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  curve.setPreInfinity(pre);
  curve.setPostInfinity(post);
  return curve;
}

// An eased curve of several segments (zero slopes at the keys), for comparing evaluation orders.
AnimCurve eased() {
  AnimCurve curve;
  const float values[] = {0.0f, 4.0f, -2.0f, 3.0f, 3.5f};
  // Tangents arrive with a slope of 0.5 and leave with -0.5, so the direction breaks at the keys
  // and an answer taken from the wrong segment would differ.
  for (int i = 0; i < 5; ++i) curve.addKey(static_cast<float>(i), values[i], 1.0f, 0.5f, 1.0f, -0.5f);
  return curve;
}

}  // namespace

TEST(AnimCurve, WithoutKeysEveryTimeGivesZero) {
  AnimCurve curve;
  for (float t : {-5.0f, 0.0f, 3.0f}) EXPECT_EQ(curve.evaluate(t), 0.0f);
  EXPECT_EQ(curve.evaluateInfinities(3.0f, false), 0.0f);
}

TEST(AnimCurve, OneKeyGivesItsValueUnderEveryInfinityMode) {
  for (int mode = 0; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    AnimCurve curve;
    // The tangents have a slope of 3, so following them to time 40 would give 7.5 + 38 * 3 =
    // 121.5. With a single key this must not happen, even in linear mode.
    curve.addKey(2.0f, 7.5f, 1.0f, 3.0f, 1.0f, 3.0f);
    curve.setPreInfinity(static_cast<EtInfinityType>(mode));
    curve.setPostInfinity(static_cast<EtInfinityType>(mode));
    for (float t : {-10.0f, 1.0f, 2.0f, 2.5f, 40.0f}) EXPECT_EQ(curve.evaluate(t), 7.5f) << t;
  }
}

TEST(AnimCurve, AZeroOutTangentHoldsTheStartValue) {
  AnimCurve curve;
  // An out-tangent of (0, 0) makes the segment a step: the value stays at 0 up to the next key and
  // changes to 10 exactly there.
  curve.addKey(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  curve.addKey(1.0f, 10.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  for (float t : {0.0f, 0.25f, 0.5f, 0.999f}) EXPECT_EQ(curve.evaluate(t), 0.0f) << t;
  EXPECT_EQ(curve.evaluate(1.0f), 10.0f);
}

TEST(AnimCurve, InfinityModes) {
  struct Case {
    const char* what;
    EtInfinityType pre, post;
    float t, expected;
  };
  // The curve is v = t on a range of length 1, which makes the results easy to trace. Time 2.25
  // lies two whole ranges on, so cycling gives 0.25. With offset, each range adds last minus first
  // value, which is 1. Oscillating at 1.25 is a mirrored pass and gives 1 - 0.25 = 0.75.
  const Case cases[] = {
      {"unit tangents give the line inside", kInfinityConstant, kInfinityConstant, 0.5f, 0.5f},
      {"constant after", kInfinityConstant, kInfinityConstant, 4.0f, 1.0f},
      {"constant before", kInfinityConstant, kInfinityConstant, -4.0f, 0.0f},
      {"linear after follows the out-tangent", kInfinityConstant, kInfinityLinear, 3.0f, 3.0f},
      {"linear before follows the in-tangent", kInfinityLinear, kInfinityConstant, -2.0f, -2.0f},
      {"cycle after", kInfinityConstant, kInfinityCycle, 2.25f, 0.25f},
      {"cycle before", kInfinityCycle, kInfinityConstant, -0.25f, 0.75f},
      {"cycle with offset after: the value at 0.5 plus 2", kInfinityConstant, kInfinityCycleOffset, 2.5f, 2.5f},
      {"cycle with offset before", kInfinityCycleOffset, kInfinityConstant, -0.25f, -0.25f},
      {"oscillate after, first repetition mirrored", kInfinityConstant, kInfinityOscillate, 1.25f, 0.75f},
      {"oscillate after, second repetition forward", kInfinityConstant, kInfinityOscillate, 2.25f, 0.25f},
      {"oscillate before, first repetition mirrored", kInfinityOscillate, kInfinityConstant, -0.25f, 0.25f},
  };
  for (const Case& c : cases) {
    AnimCurve curve = line(c.pre, c.post);
    EXPECT_NEAR(curve.evaluate(c.t), c.expected, 1e-6f) << c.what;
  }
  AnimCurve curve = line(kInfinityConstant, kInfinityCycleOffset);
  const float atHalf = curve.evaluate(0.5f);
  // Compared exactly, unlike above: the wrapped time must be 0.5 itself and the offset exactly 2.
  EXPECT_EQ(curve.evaluate(2.5f), atHalf + 2.0f);
  curve.setPostInfinity(kInfinityOscillate);
  EXPECT_EQ(curve.evaluate(1.25f), curve.evaluate(0.75f));
  EXPECT_EQ(curve.evaluate(2.25f), curve.evaluate(0.25f));
}

TEST(AnimCurve, LinearInfinityWithAVerticalTangentHoldsTheLastValue) {
  AnimCurve curve;
  curve.addKey(0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  // The out-tangent (0, 5) has no finite slope, so dividing would give infinity; the curve holds 4
  // instead.
  curve.addKey(1.0f, 4.0f, 1.0f, 1.0f, 0.0f, 5.0f);
  curve.setPostInfinity(kInfinityLinear);
  for (float t : {1.5f, 10.0f, 1e6f}) EXPECT_EQ(curve.evaluate(t), 4.0f) << t;
}

// A curve whose keys run backwards in time is refused by the loaders; evaluated anyway, every
// mode outside the keys answers an end value instead of recursing between the two ends.
TEST(AnimCurve, KeysOutOfTimeOrderAreFoundAndNeverRecurse) {
  AnimCurve curve;
  curve.addKey(0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  curve.addKey(0.0f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  // Two keys at the same time are accepted; only a step backwards counts as out of order. The
  // answer is the index of the offending key, or -1.
  EXPECT_EQ(curve.firstKeyOutOfOrder(), -1);
  curve.addKey(-2.0f, 3.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(curve.firstKeyOutOfOrder(), 2);
  for (EtInfinityType mode : {kInfinityCycle, kInfinityCycleOffset, kInfinityOscillate}) {
    curve.setPreInfinity(mode);
    curve.setPostInfinity(mode);
    // Only a finite result is required here. Which end value comes back is left open.
    for (float t : {-5.0f, -1.0f, 0.5f, 7.0f}) EXPECT_TRUE(std::isfinite(curve.evaluate(t))) << mode << " " << t;
  }
  AnimCurve endless;
  endless.addKey(0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  endless.addKey(INFINITY, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  // An infinite key time is refused as well, although it does not run backwards, since the length
  // of the range would not be finite.
  EXPECT_EQ(endless.firstKeyOutOfOrder(), 1);
}

TEST(AnimCurve, DecreasingTimesGiveWhatIncreasingTimesGive) {
  AnimCurve curve = eased();
  curve.setPostInfinity(kInfinityOscillate);
  curve.setPreInfinity(kInfinityCycleOffset);
  std::vector<float> times;
  // Runs from -2.5 to 7.5 while the keys cover 0 to 4, so both outer modes and each segment are
  // visited. Steps of 1/16 are exact in float.
  for (int i = -40; i <= 120; ++i) times.push_back(static_cast<float>(i) * 0.0625f);
  std::vector<float> forward, backward(times.size());
  for (float t : times) forward.push_back(curve.evaluate(t));
  // The index is unsigned, so it is tested before it is lowered; a condition of i >= 0 would never
  // end.
  for (size_t i = times.size(); i-- > 0;) backward[i] = curve.evaluate(times[i]);
  // Exact equality: the remembered segment may save work but must not alter a single bit of the
  // result.
  EXPECT_EQ(forward, backward);
  // Interleaved far and near times, each against a fresh cache.
  for (size_t i = 0; i < times.size(); i += 7) {
    curve.evaluate(times[times.size() - 1 - i]);
    const float cached = curve.evaluate(times[i]);
    // Drops the remembered segment, so the second evaluation starts from nothing.
    curve.startEvaluation();
    EXPECT_EQ(cached, curve.evaluate(times[i])) << times[i];
  }
}

TEST(AnimCurve, FindGivesTheKeyOrTheInsertionPosition) {
  AnimCurve curve;
  for (float t : {0.0f, 1.0f, 2.0f}) curve.addKey(t, t, 1.0f, 1.0f, 1.0f, 1.0f);
  struct Case {
    float t;
    bool hit;
    int index;
  };
  // A miss gives the place where a key would have to be inserted: 1.5 goes before key 2, and 9.0
  // gives 3, the number of keys.
  for (const Case& c : {Case{1.5f, false, 2}, Case{1.0f, true, 1}, Case{-1.0f, false, 0}, Case{0.0f, true, 0},
                        Case{2.0f, true, 2}, Case{9.0f, false, 3}}) {
    // -7 is no possible answer, so it shows whether find wrote the index at all.
    int index = -7;
    EXPECT_EQ(curve.find(c.t, &index), c.hit) << c.t;
    EXPECT_EQ(index, c.index) << c.t;
  }
  // There is a key at 1.0, yet without a place for the index the answer is false.
  EXPECT_FALSE(curve.find(1.0f, nullptr));
  AnimCurve empty;
  int index = -7;
  EXPECT_FALSE(empty.find(1.0f, &index));
  EXPECT_EQ(index, 0);
}

TEST(AnimCurve, ChannelNames) {
  struct Case {
    const char* name;
    int channel;
  };
  // The channel is decided by the end of the name, with exact case. At least one character must
  // come before it, so "rotateZ" alone is no channel, while "XrotateZ" is one without an
  // underscore.
  const Case cases[] = {
      {"joint_rotateZ", kChannelRotateZ},     {"a_translateX", kChannelTranslateX}, {"Gun_Barrel_2_translateY", 2},
      {"x_translateZ", kChannelTranslateZ},   {"j_rotateX", kChannelRotateX},      {"j_rotateY", kChannelRotateY},
      {"rotateZ", kChannelNone},              {"XrotateZ", kChannelRotateZ},       {"_rotateZ", kChannelRotateZ},
      {"joint_scaleX", kChannelNone},         {"", kChannelNone},                  {"joint_rotatez", kChannelNone},
  };
  for (const Case& c : cases) EXPECT_EQ(AnimCurve::mapNameToChannel(c.name), c.channel) << c.name;
  EXPECT_EQ(AnimCurve::mapNameToChannel(nullptr), kChannelNone);
  AnimCurve curve;
  EXPECT_EQ(curve.setChannelByName("joint_rotateZ"), 6);
  EXPECT_EQ(curve.getChannel(), 6);
  EXPECT_EQ(curve.getName(), "joint_rotateZ");
}

TEST(AnimCurve, AdjustLastKeyShowsOnceTheCacheMoves) {
  AnimCurve curve = line(kInfinityConstant, kInfinityConstant);
  // Makes the curve remember its only segment, with the old end value of 1.
  EXPECT_EQ(curve.evaluate(0.5f), 0.5f);
  curve.adjustLastKey(3.0f);
  EXPECT_EQ(curve.getKeyValue(1), 3.0f);
  // At the key itself the new value is used at once. Times inside the segment follow only after
  // startEvaluation, because the segment's coefficients were worked out from the old value.
  EXPECT_EQ(curve.evaluate(1.0f), 3.0f);
  curve.startEvaluation();
  EXPECT_GT(curve.evaluate(0.5f), 0.5f);
  AnimCurve empty;
  // Without a key there is nothing to adjust, and none is added.
  empty.adjustLastKey(1.0f);
  EXPECT_EQ(empty.getKeyCount(), 0);
}

TEST(AnimCurve, RangesWidenWithEachKey) {
  AnimCurve curve = eased();
  EXPECT_EQ(curve.getMinTime(), 0.0f);
  EXPECT_EQ(curve.getMaxTime(), 4.0f);
  // The extremes lie at keys in the middle, so they cannot be taken from the first and last key.
  EXPECT_EQ(curve.getMinValue(), -2.0f);
  EXPECT_EQ(curve.getMaxValue(), 4.0f);
  EXPECT_EQ(curve.getKeyTime(3), 3.0f);
}

TEST(AnimCurve, AStaticCurveHoldsItsFirstValueInsideItsKeys) {
  AnimCurve curve = eased();
  curve.setStatic(true);
  // 2.5 lies between the values -2 and 3, yet the static curve gives its first value, 0. Outside
  // the keys the normal rule applies, so 9.0 gives the last value.
  EXPECT_EQ(curve.evaluate(2.5f), 0.0f);
  EXPECT_EQ(curve.evaluate(9.0f), 3.5f);
}

TEST(AnimCurve, AWeightedSegmentWithLinearTimeEqualsItsHermiteTwin) {
  // Out- and in-tangent x of 1 over a segment of length 1 put the inner time points at thirds.
  AnimCurve hermite, bezier;
  for (AnimCurve* curve : {&hermite, &bezier}) {
    curve->addKey(0.0f, 0.0f, 1.0f, 2.0f, 1.0f, 2.0f);
    curve->addKey(1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f);
  }
  // Both curves have identical keys; the flag alone selects the other way of evaluating and is set
  // before the first evaluation.
  bezier.setWeighted(true);
  for (int i = 0; i <= 20; ++i) {
    const float t = static_cast<float>(i) / 20.0f;
    EXPECT_NEAR(bezier.evaluate(t), hermite.evaluate(t), 1e-6f) << t;
  }
}

TEST(AnimCurve, WeightedSegmentsFollowTheirTimePolynomial) {
  // Inner time points at 0.1 and 0.9: the value polynomial is reached through the time root.
  AnimCurve curve;
  curve.setWeighted(true);
  curve.addKey(0.0f, 0.0f, 0.3f, 0.3f, 0.3f, 0.3f);
  curve.addKey(1.0f, 1.0f, 0.3f, 0.3f, 0.3f, 0.3f);
  EXPECT_EQ(curve.evaluate(0.0f), 0.0f);
  EXPECT_EQ(curve.evaluate(1.0f), 1.0f);
  float previous = -1.0f;
  for (int i = 1; i < 20; ++i) {
    const float t = static_cast<float>(i) / 20.0f;
    const float value = curve.evaluate(t);
    // The time root must be found anew for each sample, and a wrong root would show as a fall in
    // value.
    EXPECT_GT(value, previous) << t;
    // Inner points on the diagonal: the curve is the line v = t.
    EXPECT_NEAR(value, t, 1e-5f) << t;
    previous = value;
  }
}

TEST(AnimCurve, WeightedPointsBeyondTheSegmentStayMonotonic) {
  // Out-tangent x of 6 and in-tangent x of −6 put the inner time points past the far ends
  // (a = 2, b = −1): the set-up moves them onto the segment's ends.
  AnimCurve curve;
  curve.setWeighted(true);
  curve.addKey(0.0f, 0.0f, 6.0f, 6.0f, 6.0f, 6.0f);
  curve.addKey(1.0f, 1.0f, -6.0f, -6.0f, -6.0f, -6.0f);
  float previous = -1e30f;
  for (int i = 0; i <= 40; ++i) {
    const float t = static_cast<float>(i) / 40.0f;
    const float value = curve.evaluate(t);
    EXPECT_TRUE(std::isfinite(value)) << t;
    // Equal neighbours are allowed, since the curve may become flat once the inner points are
    // moved.
    EXPECT_GE(value, previous) << t;
    previous = value;
  }
  EXPECT_EQ(curve.evaluate(1.0f), 1.0f);
}

TEST(AnimCurve, MachineToleranceIsTwiceTheSinglePrecisionEpsilon) {
  AnimCurve curve;
  curve.setWeighted(true);
  curve.addKey(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  curve.addKey(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  curve.evaluate(0.5f);
  // This is 2 to the power of -23, the distance from 1 to the next float. It is read after a
  // weighted evaluation has taken place.
  EXPECT_EQ(sMachineTolerance, 1.1920929e-7f);
}

TEST(PolyZeroes, RootsOfKnownPolynomials) {
  struct Case {
    const char* what;
    std::vector<float> poly;  // lowest power first
    float a, b;
    int aClosed, bClosed;
    std::vector<float> roots;
  };
  // (s − 0.2)(s − 0.5)(s − 0.9) = s³ − 1.6 s² + 0.73 s − 0.09
  const std::vector<float> threeRoots{-0.09f, 0.73f, -1.6f, 1.0f};
  const Case cases[] = {
      {"three roots inside", threeRoots, 0.0f, 1.0f, 1, 1, {0.2f, 0.5f, 0.9f}},
      {"an interval holding one", threeRoots, 0.3f, 0.6f, 1, 1, {0.5f}},
      {"a linear root", {-0.25f, 1.0f}, 0.0f, 1.0f, 1, 1, {0.25f}},
      {"a root on a closed end", {-1.0f, 1.0f}, 0.0f, 1.0f, 1, 1, {1.0f}},
      {"a root on an open end", {-1.0f, 1.0f}, 0.0f, 1.0f, 1, 0, {}},
      {"no real root", {1.0f, 0.0f, 1.0f}, -2.0f, 2.0f, 1, 1, {}},
      {"a double root", {0.25f, -1.0f, 1.0f}, 0.0f, 1.0f, 1, 1, {0.5f}},
      {"a constant", {3.0f}, 0.0f, 1.0f, 1, 1, {}},
  };
  for (const Case& c : cases) {
    float roots[8];
    // The degree is one less than the number of coefficients, so a constant has degree 0. The
    // flags say whether a root exactly on that end counts. A double root is returned once.
    const int n = polyZeroes(c.poly.data(), static_cast<int>(c.poly.size()) - 1, c.a, c.aClosed, c.b, c.bClosed, roots);
    ASSERT_EQ(n, static_cast<int>(c.roots.size())) << c.what;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(roots[i], c.roots[static_cast<size_t>(i)], 1e-4f) << c.what;
  }
  const float zero[] = {0.0f, 0.0f, 0.0f};
  float roots[4];
  // The zero polynomial vanishes at every time, so there is no number of roots to return; -1 keeps
  // it apart from the 0 for no root.
  EXPECT_EQ(polyZeroes(zero, 2, 0.0f, 1, 1.0f, 1, roots), -1);
}

TEST(PolyZeroes, ZeroinFindsTheBracketedRoot) {
  const float poly[] = {-2.0f, 0.0f, 1.0f};  // s² − 2
  const ag_polynomial p{poly, 2};
  // The third and fourth arguments are the polynomial's values at the two ends, -2 at 0 and 2 at
  // 2. Their signs must differ for the root to be bracketed.
  EXPECT_NEAR(ag_zeroin2(0.0f, 2.0f, -2.0f, 2.0f, 0.0f, &p), std::sqrt(2.0f), 1e-6f);
}

TEST(AnimVector3, EvaluatesOnlyTheAxesThatHaveCurves) {
  AnimVector3 v;
  auto* y = new AnimCurve;
  y->addKey(0.0f, 5.0f, 1.0f, 0.0f, 1.0f, 0.0f);
  v.attachCurve(1, y);
  // Index 3 is one past the last axis. It is ignored when attaching, and asking for a curve out of
  // range gives null.
  v.attachCurve(3, nullptr);
  EXPECT_EQ(v.getCurve(1), y);
  EXPECT_EQ(v.getCurve(0), nullptr);
  EXPECT_EQ(v.getCurve(7), nullptr);
  vector3 out(1.0f, 2.0f, 3.0f);
  v.evaluate(0.0f, out);
  // x and z keep the 1 and 3 that the caller put in, since an axis without a curve is left
  // untouched.
  EXPECT_EQ(out, vector3(1.0f, 5.0f, 3.0f));
  auto* replacement = new AnimCurve;
  replacement->addKey(0.0f, -1.0f, 1.0f, 0.0f, 1.0f, 0.0f);
  v.attachCurve(1, replacement);
  v.evaluate(0.0f, out);
  EXPECT_EQ(out.y, -1.0f);
}

TEST(AnimCurve, VisualizeDrawsItsGroupsInOrder) {
  // Takes the place of the drawing functions in gl and records the calls instead.
  RndRecorder recorder{gl};
  AnimCurve curve = line(kInfinityConstant, kInfinityConstant);
  curve.visualize(0.0f, 0.0f, 1.0f, 1.0f, -0.5f, 1.5f, -0.5f, 1.5f, 8, 0.5f, vector4(0.1f, 0.2f, 0.3f, 1.0f));
  std::vector<std::string> seen;
  for (const RndCall& call : recorder.calls) {
    // Arguments are kept only for colours and primitives; other calls are compared by name alone.
    // Cutting numbers to five characters turns 4096.000000 into "4096.", which explains the odd
    // endings below.
    std::string line = call.slot;
    if (call.slot == "setVertexColour" || call.slot == "renderPrimitive")
      for (double arg : call.args) line += " " + std::to_string(static_cast<float>(arg)).substr(0, 5);
    seen.push_back(line);
  }
  const std::vector<std::string> expected = {
      "getVertexColour",
      "setVertexColour 0.100 0.200 0.300 1.000",
      "renderPrimitive 516.0 8.000 4096.",  // the curve
      "setVertexColour 0.200 0.200 0.200 1.000",
      "renderPrimitive 515.0 4.000 4096.",  // the frame
      "setVertexColour 1.000 1.000 1.000 1.000",
      "renderPrimitive 515.0 4.000 4096.",  // the two keys
      "renderPrimitive 515.0 4.000 4096.",
      "setVertexColour 0.700 0.000 0.700 1.000",
      "renderPrimitive 513.0 2.000 4096.",  // both keys' tangent points lie at (1, 1)
      "renderPrimitive 513.0 2.000 4096.",
      "setVertexColour 0.700 0.700 0.000 1.000",
      "renderPrimitive 513.0 2.000 4096.",  // the time now
      "renderPrimitive 513.0 4.000 4096.",  // its value
      "setVertexColour 0.800 0.800 0.800 0.500",
      "renderPrimitive 513.0 2.000 4096.",  // the value 0
      "setVertexColour 0.000 0.000 0.000 0.000",
  };
  EXPECT_EQ(seen, expected);
  // Emptied first, so that the check below sees the second drawing alone. With 0 sample points
  // nothing is drawn, and not even the colour is asked for.
  recorder.calls.clear();
  curve.visualize(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0, 0.5f, vector4(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_TRUE(recorder.calls.empty());
}
