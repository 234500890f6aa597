/*
 * Evaluates keyframed curves, inside their keys by cubic segments and outside them by folding the
 * time back into the key range or following a tangent. AnimCurve::evaluate finds the two keys
 * around a time, has hermiteSetup or bezierSetup turn them into coefficients, and reuses those
 * while the time stays in that segment. A weighted segment has one cubic for time and one for
 * value, so polyZeroes and ag_zeroin2 first solve the time cubic for the parameter. addKey and
 * setWeighted drop the cached segment through startEvaluation, because its coefficients may no
 * longer fit.
 */
#include "model/anim/animcurve.h"

#include <cmath>
#include <cstring>

#include "render/rndtable.h"

// Zero means not computed yet. polyZeroes and bezierSetup fill it through initTolerance before
// they use it.
float sMachineTolerance = 0.0f;

namespace {

// One third as the curves' control points use it.
constexpr float kThird = 0.33333334f;
// The slope of a vertical tangent.
constexpr float kVerticalSlope = 5729578.0f;
// The furthest the first inner time point can lie, as a fraction of the segment, before the time
// cubic must run backwards; the second point is then 1/3 short of the far end.
constexpr float kFourThirds = 1.3333334f;

void initTolerance() {
  if (sMachineTolerance != 0.0f) return;
  // The halving stops at 2^-24, the first e that no longer changes 1.0f, and doubling it gives
  // 2^-23, about 1.19e-7. The volatile forces e through single precision on each pass.
  volatile float e = 1.0f;
  while (static_cast<float>(1.0f + e) > 1.0f) e = e * 0.5f;
  sMachineTolerance = 2.0f * e;
}

// Works from the highest power down: {1, 2, 3} at x = 2 gives 3, then 3 * 2 + 2 = 8, then 8 * 2 +
// 1 = 17.
float horner(const float* poly, int degree, float x) {
  float value = poly[degree];
  for (int i = degree - 1; i >= 0; --i) value = value * x + poly[i];
  return value;
}

// Moves the normalised inner time control points into the region where the time cubic is
// monotonic.
void constrainInsideBounds(float* a, float* b) {
  // Here b is measured back from the far end. For a given a, the allowed b lie between the roots
  // of b² + (a - 2)b + (a - 1)² = 0, and a b outside them is pulled just inside. With a = 1.2 the
  // roots are about 0.054 and 0.746; at a = 4/3 they meet at 1/3.
  if (*a + sMachineTolerance < kFourThirds) {
    const float p = *a - 2.0f;
    // The fmax keeps rounding near a = 4/3, where the roots meet, from handing sqrt a negative
    // number.
    const float d = std::sqrt(std::fmax(0.0f, p * p - 4.0f * (*a - 1.0f) * (*a - 1.0f)));
    const float upper = (d - p) * 0.5f;
    const float lower = (-p - d) * 0.5f;
    if (*b > upper - sMachineTolerance)
      *b = upper - sMachineTolerance;
    else if (*b < lower + sMachineTolerance)
      *b = lower + sMachineTolerance;
  } else {
    *a = kFourThirds - sMachineTolerance;
    *b = kThird - sMachineTolerance;
  }
}

struct Channel {
  const char* text;
  int channel;
};
constexpr Channel kChannels[] = {
    {"translateX", kChannelTranslateX}, {"translateY", kChannelTranslateY}, {"translateZ", kChannelTranslateZ},
    {"rotateX", kChannelRotateX},       {"rotateY", kChannelRotateY},       {"rotateZ", kChannelRotateZ},
};

}  // namespace

// Through the loop b is the best estimate, a the one before it and c a point whose value has the
// other sign, so the root stays between b and c. The tolerance must already be computed;
// polyZeroes sees to that before it calls.
float ag_zeroin2(float a, float b, float fa, float fb, float tol, const ag_polynomial* poly) {
  float c = a, fc = fa;
  float d = b - a, e = d;
  // Bisection alone needs fewer steps than this from any float bracket.
  for (int iteration = 0; iteration < 300; ++iteration) {
    // b and c ended up on the same side of zero, so the root lies between b and the previous
    // estimate, which becomes the new c.
    if ((fb > 0.0f && fc > 0.0f) || (fb < 0.0f && fc < 0.0f)) {
      c = a;
      fc = fa;
      d = e = b - a;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const float tol1 = 2.0f * sMachineTolerance * std::fabs(b) + 0.5f * tol;
    const float xm = 0.5f * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0.0f) return b;
    // Interpolation is tried while the earlier step e was at least the tolerance and the last step
    // shrank the value; otherwise the bracket is halved.
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const float s = fb / fa;
      float p, q;
      // Two distinct points give a secant step, three an inverse quadratic one. From a = 0, fa =
      // -1 and b = 1, fb = 0.5 the secant has p = 0.5 and q = -1.5 after the sign change, so b
      // moves by -1/3 to 2/3.
      if (a == c) {
        p = 2.0f * xm * s;
        q = 1.0f - s;
      } else {
        const float qa = fa / fc, r = fb / fc;
        p = s * (2.0f * xm * qa * (qa - r) - (b - a) * (r - 1.0f));
        q = (qa - 1.0f) * (r - 1.0f) * (s - 1.0f);
      }
      if (p > 0.0f) q = -q;
      p = std::fabs(p);
      // Accepts the step if it goes less than about three quarters of the way to c and less than
      // half as far as e, which keeps the search converging when interpolation does badly.
      if (2.0f * p < std::fmin(3.0f * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    // A step shorter than the tolerance is stretched to it, towards c, so the search cannot creep
    // along in steps too small to matter.
    if (std::fabs(d) > tol1)
      b += d;
    else
      b += xm > 0.0f ? tol1 : -tol1;
    fb = horner(poly->coefficients, poly->degree, b);
  }
  return b;
}

// Each level of recursion lowers the degree by at least one until the linear case answers
// directly, so a cubic goes through a quadratic and a line.
int polyZeroes(const float* poly, int degree, float a, int aClosed, float b, int bClosed, float* roots) {
  initTolerance();
  if (degree < 0) return 0;
  // Used both as a distance between roots and, after the division by sum, as the size below which
  // a value counts as zero. For a cubic on 0 to 1 it is 4 * 2^-23, about 4.8e-7.
  const float tol = sMachineTolerance * static_cast<float>(degree + 1) * (std::fabs(a) + std::fabs(b));
  float sum = 0.0f;
  for (int i = 0; i <= degree; ++i) sum += std::fabs(poly[i]);
  if (sum <= tol) return -1;
  float p[16];
  if (degree > 15) degree = 15;
  // Dividing by the sum of the magnitudes lets one tolerance suit large and small polynomials.
  // Leading coefficients that are then almost zero are dropped, so the linear case does not divide
  // by one.
  for (int i = 0; i <= degree; ++i) p[i] = poly[i] / sum;
  while (degree > 0 && std::fabs(p[degree]) < tol) --degree;
  if (degree == 0) return 0;
  if (degree == 1) {
    float root = -p[0] / p[1];
    // A closed end accepts a root up to tol outside it and clamps it to the end; an open end
    // refuses roots closer than tol. On 0 to 1 closed, a root of -1e-7 becomes 0.
    const float low = aClosed ? a - tol : a + tol;
    const float high = bClosed ? b + tol : b - tol;
    if (root < low || root > high) return 0;
    if (aClosed && root < a) root = a;
    if (bClosed && root > b) root = b;
    roots[0] = root;
    return 1;
  }
  // The derivative's roots split the interval into pieces on which p is monotonic.
  float derivative[16];
  for (int i = 0; i < degree; ++i) derivative[i] = static_cast<float>(i + 1) * p[i + 1];
  float ends[17];
  // The ends are open here because b is appended below as the end of the last piece. A derivative
  // that counts as zero answers -1 and is taken as having no turning points.
  int count = polyZeroes(derivative, degree - 1, a, 0, b, 0, ends);
  if (count < 0) count = 0;
  ends[count++] = b;
  const ag_polynomial polynomial{p, degree};
  int found = 0;
  // Two neighbouring pieces can both report a root near their shared end; hits within tol are
  // merged into their mean instead of being counted twice.
  auto add = [&](float root) {
    if (found > 0 && std::fabs(root - roots[found - 1]) <= tol) {
      roots[found - 1] = 0.5f * (roots[found - 1] + root);
    } else if (found <= degree) {
      roots[found++] = root;
    }
  };
  float start = a;
  float startValue = horner(p, degree, a);
  if (aClosed && std::fabs(startValue) < tol) add(a);
  for (int i = 0; i < count; ++i) {
    const float end = ends[i];
    const float endValue = horner(p, degree, end);
    const bool last = i == count - 1;
    // Catches roots where the curve touches zero without changing sign. (x - 0.5)² turns at 0.5
    // with value 0 and yields that one root; the next piece then starts at zero and is not
    // searched.
    if (std::fabs(endValue) < tol) {
      if (!last || bClosed) add(end);
    } else if (std::fabs(startValue) >= tol && ((startValue < 0.0f) != (endValue < 0.0f))) {
      add(ag_zeroin2(start, end, startValue, endValue, 0.0f, &polynomial));
    }
    start = end;
    startValue = endValue;
  }
  return found;
}

// Takes the key without checking its order; firstKeyOutOfOrder does that afterwards. A NaN time or
// value leaves the ranges as they were, since fmin and fmax ignore it.
void AnimCurve::addKey(float time, float value, float inTanX, float inTanY, float outTanX, float outTanY) {
  m_keys.push_back({time, value, inTanX, inTanY, outTanX, outTanY});
  m_minValue = std::fmin(m_minValue, value);
  m_maxValue = std::fmax(m_maxValue, value);
  m_minTime = std::fmin(m_minTime, time);
  m_maxTime = std::fmax(m_maxTime, time);
  // A new key can end the cached segment elsewhere.
  startEvaluation();
}

int AnimCurve::firstKeyOutOfOrder() const {
  for (std::size_t i = 0; i < m_keys.size(); ++i) {
    const float time = m_keys[i].time;
    // Equal neighbouring times pass, while times 0, 2, 1 answer 2. A NaN compares false with
    // everything, so the order test alone would let it through.
    if (!std::isfinite(time) || (i > 0 && time < m_keys[i - 1].time)) return static_cast<int>(i);
  }
  return -1;
}

// The two kinds of segment store m_coefficients in opposite power order, so coefficients built for
// one must not be read as the other.
void AnimCurve::setWeighted(bool weighted) {
  m_weighted = weighted;
  startEvaluation();
}

int AnimCurve::setChannelByName(const char* name) {
  m_name = name != nullptr ? name : "";
  m_channel = mapNameToChannel(name);
  return m_channel;
}

int AnimCurve::mapNameToChannel(const char* name) {
  // The empty test keeps name + 1 from stepping past the terminator.
  if (name == nullptr || name[0] == '\0') return kChannelNone;
  // "arm_rotateX" and "_rotateX" both leave "rotateX", but a plain "rotateX" loses its first
  // letter and matches nothing.
  const char* underscore = std::strrchr(name + 1, '_');
  const char* text = underscore != nullptr ? underscore + 1 : name + 1;
  for (const Channel& channel : kChannels) {
    if (std::strcmp(text, channel.text) == 0) return channel.channel;
  }
  return kChannelNone;
}

void AnimCurve::startEvaluation() {
  m_lastIndex = -1;
  m_segmentStart = -1;
}

// Leaves m_segmentStart alone, because the coefficients still belong to that segment; what moves
// is the place where the next lookup begins.
float AnimCurve::cacheKey(int i) {
  m_lastIndex = i;
  return m_keys[static_cast<size_t>(i)].value;
}

float AnimCurve::evaluate(float t) {
  if (m_keys.empty()) return 0.0f;
  const AnimKey& first = m_keys.front();
  const AnimKey& last = m_keys.back();
  // The range tests come before the static test, so the infinity modes apply to static curves too.
  if (t < first.time) return m_preInfinity == kInfinityConstant ? first.value : evaluateInfinities(t, true);
  if (t > last.time) return m_postInfinity == kInfinityConstant ? last.value : evaluateInfinities(t, false);
  if (m_static) return first.value;

  const int count = static_cast<int>(m_keys.size());
  int end = -1;
  // Tries the segment after the last key used before searching. The time must lie strictly after
  // that key; an equal time goes to find, which matches the key exactly.
  if (m_lastIndex >= 0 && m_lastIndex < count - 1 && t > m_keys[static_cast<size_t>(m_lastIndex)].time) {
    const float next = m_keys[static_cast<size_t>(m_lastIndex + 1)].time;
    if (t == next) return cacheKey(m_lastIndex + 1);
    if (t < next) end = m_lastIndex + 1;
  }
  if (end < 0) {
    int index = 0;
    // With keys in time order, an inexact search here gives an index from 1 to count - 1, as t is
    // inside the range. The tests on index keep end - 1 and end valid for any other order.
    if (find(t, &index) || index == 0) return cacheKey(index);
    if (index >= count) {
      cacheKey(0);
      return last.value;
    }
    end = index;
  }
  const int start = end - 1;
  if (start != m_segmentStart) {
    m_segmentStart = start;
    m_lastIndex = start;
    const AnimKey& k0 = m_keys[static_cast<size_t>(start)];
    const AnimKey& k1 = m_keys[static_cast<size_t>(end)];
    // An out-tangent of zero on both axes marks a step: the start key's value holds until the next
    // key's time and no coefficients are built.
    m_step = k0.outTanX == 0.0f && k0.outTanY == 0.0f;
    if (!m_step) {
      // The inner control points lie a third of the tangent from their keys: keys at 0 and 3 with
      // an out-tangent of (3, 6) put the first one at time 1, 2 above the key's value.
      float x[4] = {k0.time, k0.time + k0.outTanX * kThird, k1.time - k1.inTanX * kThird, k1.time};
      float y[4] = {k0.value, k0.value + k0.outTanY * kThird, k1.value - k1.inTanY * kThird, k1.value};
      if (m_weighted)
        bezierSetup(x, y);
      else
        hermiteSetup(x, y);
    }
  }
  if (m_step) return m_keys[static_cast<size_t>(m_segmentStart)].value;
  if (m_weighted) return bezierEvaluate(t);
  const float u = t - m_segmentT0;
  return ((m_coefficients[0] * u + m_coefficients[1]) * u + m_coefficients[2]) * u + m_coefficients[3];
}

// Keys from 0 to 10 and t = 23 give 1.3 ranges past the end: repetition 2, distance 3, forward 3
// and mirrored 7. Cycle evaluates at 3, and so does oscillate because the repetition is even; at t
// = 13 oscillate would take 7.
float AnimCurve::evaluateInfinities(float t, bool before) {
  if (m_keys.empty()) return 0.0f;
  const AnimKey& first = m_keys.front();
  const AnimKey& last = m_keys.back();
  const float t0 = first.time, t1 = last.time;
  const float val0 = first.value, val1 = last.value;
  const float range = t1 - t0;
  if (range == 0.0f) return val0;
  // Keys out of time order (loaders refuse them) would send every time outside the keys back
  // here from the other end.
  if (!(range > 0.0f) || !std::isfinite(range)) return before ? val0 : val1;
  float whole = 0.0f;
  const float fraction = std::modf(before ? (t - t0) / range : (t - t1) / range, &whole);
  const float repetition = 1.0f + std::fabs(whole);
  const float distance = range * std::fabs(fraction);
  // Rounding must not carry either time outside the keys, where evaluate would come back here.
  const float forward = std::fmin(t0 + distance, t1);
  const float mirrored = std::fmax(t1 - distance, t0);
  const bool even = std::fmod(repetition, 2.0f) == 0.0f;
  const EtInfinityType mode = before ? m_preInfinity : m_postInfinity;
  float result;
  switch (mode) {
    case kInfinityLinear: {
      const float x = before ? first.inTanX : last.outTanX;
      const float y = before ? first.inTanY : last.outTanY;
      // A tangent with almost no extent in time has no usable slope, so the end key's value is
      // held instead of dividing by it.
      if (std::fabs(x) <= 1e-4f) return before ? val0 : val1;
      return before ? val0 - (t0 - t) * y / x : val1 + (t - t1) * y / x;
    }
    case kInfinityCycle:
    case kInfinityCycleOffset:
      result = evaluate(before ? mirrored : forward);
      break;
    case kInfinityOscillate:
      if (before)
        result = evaluate(even ? mirrored : forward);
      else
        result = evaluate(even ? forward : mirrored);
      break;
    default:
      return before ? val0 : val1;
  }
  // Before the keys the shift is subtracted. With values 0 and 5, the second repetition after the
  // end adds 10.
  if (mode == kInfinityCycleOffset) result += (before ? -repetition : repetition) * (val1 - val0);
  return result;
}

// When the loop ends without a match, low is the first later key: times 0, 10, 20 and t = 12 give
// 2. For t after all keys it is the key count, which is not a valid index.
bool AnimCurve::find(float t, int* index) const {
  if (index == nullptr) return false;
  int low = 0, high = static_cast<int>(m_keys.size()) - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const float time = m_keys[static_cast<size_t>(middle)].time;
    if (t < time) {
      high = middle - 1;
    } else if (t > time) {
      low = middle + 1;
    } else {
      *index = middle;
      return true;
    }
  }
  *index = low;
  return false;
}

void AnimCurve::adjustLastKey(float value) {
  if (!m_keys.empty()) m_keys.back().value = value;
}

// The caller must pass a segment of positive length, as dx is divided by. evaluate does so for
// ordered keys, since it arrives here with a time strictly between the two.
void AnimCurve::hermiteSetup(const float x[4], const float y[4]) {
  const float m1 = x[1] == x[0] ? kVerticalSlope : (y[1] - y[0]) / (x[1] - x[0]);
  const float m2 = x[3] == x[2] ? kVerticalSlope : (y[3] - y[2]) / (x[3] - x[2]);
  const float dx = x[3] - x[0];
  const float dy = y[3] - y[0];
  m_coefficients[0] = (dx * m1 + dx * m2 - 2.0f * dy) / (dx * dx * dx);
  m_coefficients[1] = (3.0f * dy - 2.0f * dx * m1 - dx * m2) / (dx * dx);
  m_coefficients[2] = m1;
  m_coefficients[3] = y[0];
  m_segmentT0 = x[0];
}

// May change x and y in place. a and b are the inner time points as fractions of the segment.
void AnimCurve::bezierSetup(float x[4], float y[4]) {
  initTolerance();
  const float dx = x[3] - x[0];
  if (dx == 0.0f) return;
  float a = (x[1] - x[0]) / dx;
  float b = (x[2] - x[0]) / dx;
  const float oldA = a, oldB = b;
  // With the inner points at exactly 1/3 and 2/3 the time cubic is just s, so bezierEvaluate can
  // skip the root finding.
  m_linearTime = a == kThird && b == 0.6666667f;
  if (a < 0.0f) a = 0.0f;
  if (b > 1.0f) b = 1.0f;
  if (a > 1.0f && b < 0.0f) {
    // Both inner points beyond the far end: the steps below would leave the time cubic
    // folding back, so the points go to the ends of the segment instead.
    a = 1.0f;
    b = 0.0f;
  }
  if (a > 1.0f || b < -1.0f) {
    // The monotonic bound treats both inner points alike once b is measured from the far end; it
    // is turned back below.
    b = 1.0f - b;
    if (a < 0.0f) a = 0.0f;
    if (b < 0.0f) b = 0.0f;
    // For a = 1.5 and b = 0.5 the sum is 0.25, outside the bound, so a becomes about 4/3 and b,
    // turned back, about 2/3. The time cubic is then 4s - 6s² + 3s³, whose slope (2 - 3s)² does
    // not go negative.
    if ((a > 1.0f || b > 1.0f) && a * (a - 2.0f + b) + b * (b - 2.0f) + 1.0f + sMachineTolerance > 0.0f)
      constrainInsideBounds(&a, &b);
    b = 1.0f - b;
  }
  if (a != oldA || b != oldB) {
    x[1] = x[0] + a * dx;
    x[2] = x[0] + b * dx;
    // Scales the rise with the run so that a shortened tangent keeps its slope; the tests avoid
    // dividing by a run of zero.
    if (oldA != 0.0f) y[1] = y[0] + a * (y[1] - y[0]) / oldA;
    if (oldB != 1.0f) y[2] = y[3] - (1.0f - b) * (y[3] - y[2]) / (1.0f - oldB);
  }
  m_segmentT0 = x[0];
  m_segmentT1 = x[3];
  m_coefficients[0] = 0.0f;
  m_coefficients[1] = 3.0f * a;
  m_coefficients[2] = 3.0f * b - 6.0f * a;
  m_coefficients[3] = 1.0f - 3.0f * b + 3.0f * a;
  m_valuePoly[0] = y[0];
  m_valuePoly[1] = 3.0f * (y[1] - y[0]);
  m_valuePoly[2] = 3.0f * (y[2] - 2.0f * y[1] + y[0]);
  m_valuePoly[3] = y[3] - 3.0f * y[2] + 3.0f * y[1] - y[0];
}

float AnimCurve::bezierEvaluate(float t) const {
  float s = t == m_segmentT0 ? 0.0f : t == m_segmentT1 ? 1.0f : (t - m_segmentT0) / (m_segmentT1 - m_segmentT0);
  if (!m_linearTime) {
    const float poly[4] = {m_coefficients[0] - s, m_coefficients[1], m_coefficients[2], m_coefficients[3]};
    float roots[5];
    // Finds the s at which the time cubic reaches the wanted fraction. Inner points at 0 and 1
    // make it 3s² - 2s³, so a fraction of 0.15625 gives s = 0.25. Unless exactly one root is
    // found, s is 0 and the segment's first value results.
    s = polyZeroes(poly, 3, 0.0f, 1, 1.0f, 1, roots) == 1 ? roots[0] : 0.0f;
  }
  return horner(m_valuePoly, 3, s);
}

namespace {

// The window of a debug drawing: times and values onto screen positions.
struct Window {
  // The mapping divides by t1 - t0 and val1 - val0, so neither span may be zero.
  float x, y, width, height, t0, t1, val0, val1;
  float toX(float t) const { return x + (t - t0) / (t1 - t0) * width; }
  float toY(float v) const { return y + (v - val0) / (val1 - val0) * height; }
  bool holds(float t, float v) const { return t >= t0 && t <= t1 && v >= val0 && v <= val1; }
};

FatVertex at(float x, float y) {
  FatVertex vertex;
  vertex.position[0] = x;
  vertex.position[1] = y;
  return vertex;
}

void draw(PrimitiveType type, const FatVertex* vertices, int count) {
  gl.renderPrimitive(type, count, vertices, vcPosition2);
}

void square(float x, float y, float half) {
  const FatVertex box[4] = {at(x - half, y - half), at(x + half, y - half), at(x + half, y + half), at(x - half, y + half)};
  draw(lineLoop, box, 4);
}

}  // namespace

void AnimCurve::visualize(float x, float y, float width, float height, float t0, float t1, float val0, float val1,
                          unsigned long samples, float now, const vector4& colour) {
  if (samples == 0) return;
  constexpr float kHalf = 0.0025f;
  const Window window{x, y, width, height, t0, t1, val0, val1};
  const vector4 saved = gl.getVertexColour();
  // An empty cache makes the first sample rebuild its segment, so a value changed by adjustLastKey
  // shows in the drawing.
  startEvaluation();

  gl.setVertexColour(colour);
  std::vector<FatVertex> strip(samples);
  // The samples start at t0 and stop one step short of t1: 5 samples over 0 to 10 fall on 0, 2, 4,
  // 6 and 8.
  const float step = (t1 - t0) / static_cast<float>(samples);
  for (unsigned long i = 0; i < samples; ++i) {
    const float t = t0 + step * static_cast<float>(i);
    strip[i] = at(window.toX(t), window.toY(evaluate(t)));
  }
  draw(lineStrip, strip.data(), static_cast<int>(samples));

  gl.setVertexColour(vector4(0.2f, 0.2f, 0.2f, 1.0f));
  const FatVertex frame[4] = {at(x, y), at(x + width, y), at(x + width, y + height), at(x, y + height)};
  draw(lineLoop, frame, 4);

  gl.setVertexColour(vector4(1.0f, 1.0f, 1.0f, 1.0f));
  for (const AnimKey& key : m_keys) {
    if (window.holds(key.time, key.value)) square(window.toX(key.time), window.toY(key.value), kHalf);
  }

  gl.setVertexColour(vector4(0.7f, 0.0f, 0.7f, 1.0f));
  for (const AnimKey& key : m_keys) {
    if (!window.holds(key.inTanX, key.inTanY) || !window.holds(key.outTanX, key.outTanY)) continue;
    const FatVertex line[2] = {at(window.toX(key.inTanX), window.toY(key.inTanY)),
                               at(window.toX(key.outTanX), window.toY(key.outTanY))};
    draw(lineList, line, 2);
  }

  gl.setVertexColour(vector4(0.7f, 0.7f, 0.0f, 1.0f));
  if (now >= t0 && now <= t1) {
    const float nowX = window.toX(now);
    const FatVertex line[2] = {at(nowX, y), at(nowX, y + height)};
    draw(lineList, line, 2);
    startEvaluation();
    const float value = evaluate(now);
    if (value >= val0 && value <= val1) {
      const float nowY = window.toY(value);
      const FatVertex cross[4] = {at(nowX - kHalf, nowY - kHalf), at(nowX + kHalf, nowY + kHalf),
                                  at(nowX - kHalf, nowY + kHalf), at(nowX + kHalf, nowY - kHalf)};
      draw(lineList, cross, 4);
    }
  }

  gl.setVertexColour(vector4(0.8f, 0.8f, 0.8f, 0.5f));
  const float zeroY = window.toY(0.0f);
  const FatVertex zero[2] = {at(x, zeroY), at(x + width, zeroY)};
  draw(lineList, zero, 2);

  gl.setVertexColour(saved);
}

// Although const, this writes the caches of the curves it owns. Resetting them first means that
// each call rebuilds the segments it needs.
void AnimVector3::evaluate(float t, vector3& out) const {
  float* components[3] = {&out.x, &out.y, &out.z};
  for (int i = 0; i < 3; ++i) {
    if (!m_curves[i]) continue;
    m_curves[i]->startEvaluation();
    *components[i] = m_curves[i]->evaluate(t);
  }
}

// The curve must be one that delete can free. For i of 3 or more it is not taken, and the caller
// still owns it.
void AnimVector3::attachCurve(unsigned int i, AnimCurve* curve) {
  if (i < 3) m_curves[i].reset(curve);
}
