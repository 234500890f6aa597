/*
 * Checks how vertices are packed into plain memory and how a VertexArray hands them to the
 * renderer. The first two tests fill a descriptor for a mask, give it memory as its base and then
 * write a range, in that order. The others take an array through set, optimize, apply and unapply
 * on the fixture's fake table, first with a vertex buffer handle and then, after UseBufferObjects,
 * with a byte array as the buffer object's storage. Results are read from the recorded calls and
 * the stored bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/mesh/vertexarray.h"
#include "model/model_fixture.h"

namespace {

class VertexArrays : public ModelTest {};

// The three leading position floats differ with x, so a stored vertex can be told by its first
// float, while the fourth is 7 for every vertex.
FatVertex Vertex(float x) {
  FatVertex v;
  v.position[0] = x, v.position[1] = x + 1, v.position[2] = x + 2, v.position[3] = 7;
  v.colour[0] = 1.0f, v.colour[1] = 0.5f, v.colour[2] = 0.0f, v.colour[3] = 1.0f;
  v.uv[0][0] = x;
  return v;
}

TEST_F(VertexArrays, ColoursArePackedAsClampedBytes) {
  VertexBufferDescriptor d;
  int vertexSize = 0, total = 0;
  rglFillVertexBufferDescriptor(vcColour, 2, vertexSize, total, d);
  std::vector<uint8_t> memory(static_cast<std::size_t>(total));
  rglSetVertexBufferDescriptorBase(d, memory.data());
  FatVertex v[2] = {Vertex(0), Vertex(0)};
  v[1].colour[0] = 2.0f, v[1].colour[1] = -1.0f, v[1].colour[2] = 0.999f, v[1].colour[3] = 0.25f;
  doWriteVertexRange(vcColour, 0, 2, d, v);
  // Values are clamped to 0..1, scaled by 255 and truncated, not rounded: 0.5 gives 127.5 and so
  // 127, 0.999 gives 254, 0.25 gives 63, while 2.0 and -1.0 end at 255 and 0.
  EXPECT_EQ(memory, (std::vector<uint8_t>{255, 127, 0, 255, 255, 0, 254, 63}));
}

TEST_F(VertexArrays, OnlyTheFirstPositionBitIsHonouredAndTheFourthFloatKept) {
  VertexBufferDescriptor d;
  int vertexSize = 0, total = 0;
  rglFillVertexBufferDescriptor(vcPosition3 | vcPosition4, 1, vertexSize, total, d);
  // The -5 filling shows which floats get written: had the four-float position been honoured, the
  // last one would become 7.
  std::vector<float> memory(4, -5.0f);
  rglSetVertexBufferDescriptorBase(d, memory.data());
  const FatVertex v = Vertex(1);
  doWriteVertexRange(vcPosition3 | vcPosition4, 0, 1, d, &v);
  EXPECT_EQ(memory, (std::vector<float>{1, 2, 3, -5}));
}

TEST_F(VertexArrays, ApplyBindsTheRangeWithTheMaskCutToTheOwnMask) {
  std::vector<FatVertex> vertices(20, Vertex(0));
  VertexArray array;
  array.set(20, vertices.data(), vcPosition3 | vcNormal | vcColour);
  ASSERT_TRUE(array.optimize(true));
  EXPECT_EQ(array.getVertices(), nullptr);
  EXPECT_FALSE(array.optimize(true));  // the copy is gone

  EXPECT_TRUE(array.apply(0));
  EXPECT_FALSE(array.apply(0));  // a second apply calls nothing
  EXPECT_TRUE(array.unapply());
  EXPECT_FALSE(array.unapply());
  array.setRange(10, -1);
  // UV0 is not in the array's own mask, so it drops out and 0x1 is recorded; the earlier mask of 0
  // stood for the whole own mask, 0x7.
  EXPECT_TRUE(array.apply(vcPosition3 | vcUV0));
  EXPECT_TRUE(array.unapply());
  const std::vector<RndCall> applied = Calls("applyVertexBufferWithMask");
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0].args, (std::vector<double>{5, 0x7, 0, 20}));
  EXPECT_EQ(applied[1].args, (std::vector<double>{5, 0x1, 10, 20}));
}

TEST_F(VertexArrays, ABufferObjectArrayNeedsItsBufferBeforeItApplies) {
  UseBufferObjects();
  VertexArray array;
  ASSERT_TRUE(array.usesBufferObject());
  std::vector<FatVertex> vertices(3, Vertex(0));
  array.set(3, vertices.data(), vcPosition3);
  EXPECT_FALSE(array.apply(0));
  EXPECT_FALSE(array.isApplied());
  ASSERT_TRUE(array.optimize(false));
  EXPECT_TRUE(array.apply(0));
  EXPECT_TRUE(array.unapply());
}

TEST_F(VertexArrays, PartialBufferObjectWritesLeaveTheOtherVertices) {
  UseBufferObjects();
  std::vector<FatVertex> vertices;
  for (int i = 0; i < 100; ++i) vertices.push_back(Vertex(static_cast<float>(i)));
  VertexArray array;
  const unsigned int mask = vcPosition3 | vcColour | vcUV0;
  array.set(100, vertices.data(), mask);
  array.setUsage(VertexArray::Dynamic);
  ASSERT_TRUE(array.optimize(false));
  EXPECT_EQ(Count("mapVBO"), 1);
  EXPECT_EQ(Calls("setDataVBO")[0].args[1], double(VertexArrayVBO::kDynamicDraw));
  const std::vector<uint8_t> before = s_buffer;

  // 19 vertices and 40 vertices (beyond a 2048-byte scratch area) into the middle.
  for (int n : {19, 40}) {
    // The counts below are per pass, so the log starts empty. The smaller write must come first:
    // after 40 vertices, vertex 49 would no longer hold 49 when the pass of 19 checks it.
    recorder.calls.clear();
    std::vector<FatVertex> changed;
    for (int i = 0; i < n; ++i) changed.push_back(Vertex(1000.0f + static_cast<float>(i)));
    array.writeVertexRange(30, n, changed.data());
    EXPECT_EQ(Count("mapVBO"), 0) << n;
    EXPECT_EQ(Count("setSubDataVBO"), 3) << n;
    // Positions are 16 bytes apart in their block; vertex 29 and vertex 30 + n keep theirs.
    float x = 0;
    std::memcpy(&x, s_buffer.data() + 29 * 16, 4);
    EXPECT_EQ(x, 29.0f);
    std::memcpy(&x, s_buffer.data() + static_cast<std::size_t>(30 + n) * 16, 4);
    EXPECT_EQ(x, 30.0f + static_cast<float>(n));
    std::memcpy(&x, s_buffer.data() + 30 * 16, 4);
    EXPECT_EQ(x, 1000.0f);
  }
  // The whole array at once respecifies and maps the buffer.
  recorder.calls.clear();
  array.writeVertexRange(0, 100, vertices.data());
  EXPECT_EQ(Count("mapVBO"), 1);
  // The fake fills respecified storage with 0xEE, so equality shows that the full write put back
  // all the array's data, including the vertices changed above.
  EXPECT_EQ(s_buffer, before);
}

}  // namespace
