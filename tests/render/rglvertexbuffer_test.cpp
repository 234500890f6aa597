/*
 * Checks the layout, life cycle and use of vertex buffers. A component mask and a vertex count fix
 * the layout, and creation answers a handle, with 0 for failure. Locking gives a descriptor whose
 * pointers can be written until the unlock. Applying points the OpenGL client arrays at the
 * streams, and unapplying ends that. The fixture starts the buffer code afresh for each test with
 * four texture units.
 */
#include <gtest/gtest.h>

#include "render/rglvertexbuffer.h"
#include "render_fixture.h"

namespace {

class RenderVertexBuffer : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    rglState.numTextureUnits = 4;
    rglStartupVertexBuffer();
  }
  // Turns a pointer into a double, the form in which arguments are recorded.
  static double Address(const void* p) {
    return static_cast<double>(reinterpret_cast<uintptr_t>(p));
  }
};

TEST_F(RenderVertexBuffer, StreamsArePlanar) {
  int vertexSize = 0, totalSize = 0;
  VertexBufferDescriptor d;
  // Position and normal take 16 bytes each and a coordinate pair 8, which makes 40 per vertex. Ten
  // positions put the normals at 160, ten normals put the coordinates at 320, and the total is
  // 400. A component outside the mask has stride 0.
  rglFillVertexBufferDescriptor(vcPosition3 | vcNormal | vcUV0, 10, vertexSize, totalSize, d);
  EXPECT_EQ(vertexSize, 40);
  EXPECT_EQ(totalSize, 400);
  EXPECT_EQ(d.normalOffset, 160);
  EXPECT_EQ(d.uvOffset[0], 320);
  EXPECT_EQ(d.uvStride, 8);
  EXPECT_EQ(d.colourStride, 0);
  char memory[400];
  rglSetVertexBufferDescriptorBase(d, memory);
  EXPECT_EQ(d.uv[0], memory + 320);
}

TEST_F(RenderVertexBuffer, HandlesCountUpAndAreNeverReused) {
  const unsigned int first = rglCreateVertexBuffer(vcPosition3, 4);
  const unsigned int second = rglCreateVertexBuffer(vcPosition3, 4);
  EXPECT_EQ(second, first + 1);
  EXPECT_TRUE(rglReleaseVertexBuffer(first));
  EXPECT_FALSE(rglReleaseVertexBuffer(first));
  // The first buffer is gone, yet its handle is not given out again, so an old handle cannot come
  // to mean a new buffer.
  EXPECT_EQ(rglCreateVertexBuffer(vcPosition3, 4), second + 1);
  // A new attachment forgets every buffer.
  rglStartupVertexBuffer();
  EXPECT_EQ(rglLockVertexBuffer(second, 0, 4), nullptr);
  EXPECT_FALSE(rglApplyVertexBuffer(second, 0, 4));
}

TEST_F(RenderVertexBuffer, LockingTwiceAndUnlockingTwiceAreRefused) {
  const unsigned int vb = rglCreateVertexBuffer(vcPosition3 | vcColour, 3);
  VertexBufferDescriptor* d = rglLockVertexBuffer(vb, 0, 3);
  ASSERT_NE(d, nullptr);
  static_cast<float*>(d->position)[0] = 1.0f;
  EXPECT_EQ(rglLockVertexBuffer(vb, 0, 3), nullptr);
  EXPECT_TRUE(rglUnlockVertexBuffer(vb, 0, 3));
  EXPECT_FALSE(rglUnlockVertexBuffer(vb, 0, 3));
  // Handle 0 names no buffer, so it is refused like a buffer that is not locked.
  EXPECT_FALSE(rglUnlockVertexBuffer(0, 0, 3));
}

TEST_F(RenderVertexBuffer, ABufferTooLargeForItsSizesAnswersHandleZero) {
  // At 32 bytes per vertex this count gives a total far beyond an int. The negative count below
  // answers 0 as well.
  EXPECT_EQ(rglCreateVertexBuffer(vcPosition3 | vcNormal, 0x7FFFFFFF), 0u);
  EXPECT_EQ(TakeError(), "createVertexBuffer : vertex buffer too large");
  EXPECT_EQ(rglCreateVertexBuffer(vcPosition3, -1), 0u);
  EXPECT_EQ(rglLockVertexBuffer(0, 0, 0), nullptr);
}

TEST_F(RenderVertexBuffer, AUnitWithoutItsOwnStreamReadsSetZero) {
  rglState.numTextureUnits = 8;
  VertexBufferDescriptor d;
  float set0[8];
  // Set 0 is the one given an address here, so the pointer call must carry that address although
  // the mask names vcUV2.
  d.uv[0] = set0;
  d.uvStride = 8;
  rglApplyVBO(vcUV2, d, 0, 4, true);
  const std::vector<GLCall> pointers = rec.Calls("glTexCoordPointer");
  ASSERT_EQ(pointers.size(), size_t{1});
  EXPECT_EQ(pointers[0], Call("glTexCoordPointer", {2, GL_FLOAT, 8, Address(set0)}));
  EXPECT_EQ(rglState.activeClientTextureUnit, 3u);
  // Only units 0 to 3 are touched, whatever the card has.
  EXPECT_EQ(rec.Count("glClientActiveTexture"), 3);
  EXPECT_EQ(rec.Count("glDisableClientState"), 2 + 3);
}

TEST_F(RenderVertexBuffer, ApplyLocksCompiledArraysWhereTheCardHasThem) {
  const unsigned int vb = rglCreateVertexBuffer(vcPosition3, 4);
  // The arrays are locked by apply and unlocked by unapply, one call each. The feature is switched
  // off after the pair is complete, so both halves see the same setting.
  EXPECT_TRUE(rglApplyVertexBuffer(vb, 0, 4));
  EXPECT_TRUE(rglUnapplyVertexBuffer(vb));
  EXPECT_EQ(rec.Count("glLockArraysEXT"), 1);
  EXPECT_EQ(rec.Count("glUnlockArraysEXT"), 1);
  rglCan[eCanCompileArrays] = false;
  rec.calls.clear();
  EXPECT_TRUE(rglApplyVertexBuffer(vb, 0, 4));
  EXPECT_EQ(rec.Count("glLockArraysEXT"), 0);
  // Without the extension the arrays are still set up; just the locking is left out.
  EXPECT_EQ(rec.Calls("glVertexPointer").size(), size_t{1});
}

}  // namespace
