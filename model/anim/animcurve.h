#pragma once
// The keyframed scalar curve: keys with a time, a value and in- and out-tangents, evaluated
// piecewise by cubic segments (Hermite, or Bezier when the tangents are weighted) and continued
// outside the keys by one of five infinity modes. Joint animations, markers and the
// cinematics' paths are made of them; AnimVector3 groups three.
//
// Evaluation keeps the segment it last used, so consecutive times inside one segment cost two
// comparisons and no allocation. Results never depend on that cache. Main thread only (the
// cache is written by evaluate).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vector.h"

struct AnimKey {
  float time = 0.0f;
  float value = 0.0f;
  float inTanX = 0.0f;
  float inTanY = 0.0f;
  float outTanX = 0.0f;
  float outTanY = 0.0f;
};

/// How a curve continues before its first and after its last key.
enum EtInfinityType : int32_t {
  kInfinityConstant = 0,     ///< the first or last key's value
  kInfinityLinear = 1,       ///< a line along the first key's in- or the last key's out-tangent
  kInfinityCycle = 2,        ///< the key range repeats
  kInfinityCycleOffset = 3,  ///< repeats, each repetition shifted by last − first value
  kInfinityOscillate = 4,    ///< repeats, every other repetition mirrored in time
};

/// The channels a curve's name can drive (the text after its last underscore).
enum AnimChannel : int32_t {
  kChannelNone = 0,
  kChannelTranslateX = 1,
  kChannelTranslateY = 2,
  kChannelTranslateZ = 3,
  kChannelRotateX = 4,
  kChannelRotateY = 5,
  kChannelRotateZ = 6,
};

/// The tolerance of the Bezier root finding: twice the smallest e with 1 + e > 1 in single
/// precision (2^−23), computed when the first Bezier segment is set up.
extern float sMachineTolerance;

struct ag_polynomial {
  const float* coefficients;  ///< lowest power first
  int degree;
};

/// The real roots of the polynomial (coefficients lowest power first) in the interval from a
/// to b, each end closed or open, written to roots in increasing order (room for degree + 1);
/// their number, or −1 for a polynomial that is zero.
int polyZeroes(const float* poly, int degree, float a, int aClosed, float b, int bClosed, float* roots);
/// Brent's root finding on the bracket [a, b] whose ends have the values fa and fb of opposite
/// signs; tol is added to the relative tolerance 2·sMachineTolerance·|x|.
float ag_zeroin2(float a, float b, float fa, float fb, float tol, const ag_polynomial* poly);

class AnimCurve {
 public:
  AnimCurve() = default;

  /// Appends a key (the keys must come in increasing time) and widens the ranges.
  void addKey(float time, float value, float inTanX, float inTanY, float outTanX, float outTanY);
  /// The first key whose time is not finite or lies before the time of the key before it; -1
  /// when the times are finite and never decrease. Loaders refuse a curve that has one.
  int firstKeyOutOfOrder() const;
  void setPreInfinity(EtInfinityType mode) { m_preInfinity = mode; }
  void setPostInfinity(EtInfinityType mode) { m_postInfinity = mode; }
  EtInfinityType getPreInfinity() const { return m_preInfinity; }
  EtInfinityType getPostInfinity() const { return m_postInfinity; }
  /// Weighted tangents make the segments Bezier segments.
  void setWeighted(bool weighted);
  /// A static curve has its first key's value everywhere inside its key range.
  void setStatic(bool isStatic) { m_static = isStatic; }

  /// Sets the name (kept) and the channel it names; returns the channel.
  int setChannelByName(const char* name);
  /// The channel a name drives: the text after its last underscore at the second character or
  /// later (without one, the name without its first character); kChannelNone for any other.
  static int mapNameToChannel(const char* name);
  int getChannel() const { return m_channel; }
  const std::string& getName() const { return m_name; }

  /// Forgets the cached segment (for a curve others evaluate at other times).
  void startEvaluation();
  /// The value at time t.
  float evaluate(float t);
  /// The value at a time t before (true) or after (false) the key range.
  float evaluateInfinities(float t, bool before);
  /// A halving search for t: true and the key's index on an exact time, else false and the
  /// index of the first later key; false with 0 for no keys, false for a null index.
  bool find(float t, int* index) const;
  /// Sets the last key's value; the current segment keeps its coefficients until the cache moves.
  void adjustLastKey(float value);

  int getKeyCount() const { return static_cast<int>(m_keys.size()); }
  float getKeyValue(unsigned int i) const { return m_keys[i].value; }
  float getKeyTime(unsigned int i) const { return m_keys[i].time; }
  const AnimKey& getKey(unsigned int i) const { return m_keys[i]; }
  float getMinValue() const { return m_minValue; }
  float getMaxValue() const { return m_maxValue; }
  float getMinTime() const { return m_minTime; }
  float getMaxTime() const { return m_maxTime; }

  /// Debug drawing through the rendering table: times t0 to t1 onto x to x + width, values val0
  /// to val1 onto y to y + height; the curve in colour at samples points, the frame, the keys,
  /// the tangents, the time now and the value 0. Nothing for 0 samples.
  void visualize(float x, float y, float width, float height, float t0, float t1, float val0, float val1,
                 unsigned long samples, float now, const vector4& colour);

 private:
  // Moves the cache to key i and answers its value.
  float cacheKey(int i);
  void hermiteSetup(const float x[4], const float y[4]);
  void bezierSetup(float x[4], float y[4]);
  float bezierEvaluate(float t) const;

  int m_channel = kChannelNone;
  std::string m_name;
  bool m_weighted = false;
  bool m_static = false;
  EtInfinityType m_preInfinity = kInfinityConstant;
  EtInfinityType m_postInfinity = kInfinityConstant;
  float m_minValue = 3.40282347e+38f;
  float m_maxValue = -3.40282347e+38f;
  float m_minTime = 3.40282347e+38f;
  float m_maxTime = -3.40282347e+38f;
  // The evaluation cache: the key last used and the key that starts the current segment.
  int m_lastIndex = -1;
  int m_segmentStart = -1;
  bool m_step = false;
  bool m_linearTime = false;
  float m_segmentT0 = 0.0f;
  float m_segmentT1 = 0.0f;
  float m_coefficients[4] = {};  // Hermite: highest power first; Bezier: time, lowest first
  float m_valuePoly[4] = {};     // Bezier: value, lowest power first
  std::vector<AnimKey> m_keys;
};

/// Three optional curves for x, y and z, owned.
class AnimVector3 {
 public:
  AnimVector3() = default;
  AnimVector3(const AnimVector3&) = delete;
  AnimVector3& operator=(const AnimVector3&) = delete;

  /// Writes each axis that has a curve (its cache reset) at t into out; other axes stay.
  void evaluate(float t, vector3& out) const;
  /// The curve of axis i, null for none or i ≥ 3.
  AnimCurve* getCurve(unsigned int i) const { return i < 3 ? m_curves[i].get() : nullptr; }
  /// Replaces (destroying) the curve of axis i < 3 and takes the new one; nothing for i ≥ 3.
  void attachCurve(unsigned int i, AnimCurve* curve);

 private:
  std::unique_ptr<AnimCurve> m_curves[3];
};
