// A pixel buffer on the real display: drawn into through its own context and read back
// through its texture in the window's context.
#include <vector>

#include "display_fixture.h"
#include "render/gldispatch.h"

TEST_F(Display, APixelBufferDrawsIntoTheTextureTheWindowReads) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  ASSERT_TRUE(gl.canUse(pbufferCap, false));
  PBuffer* buffer = gl.createPbuffer(64, 32, ePBufferColour, 0, 0);
  ASSERT_NE(buffer, nullptr);

  ASSERT_TRUE(gl.applyContext(&buffer));
  gl.setClearColour(vector4{0.0f, 1.0f, 0.0f, 1.0f});
  gl.clearBuffers(1);
  ASSERT_TRUE(gl.unapplyContext(buffer));

  // Back in the window's context: the copy made at unapply is what binds.
  EXPECT_FALSE(gl.bindAsTexture(*buffer, ePBufferColour, false));
  std::vector<unsigned char> texels(64 * 32 * 4, 0);
  ogl::GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  for (size_t at : {size_t{0}, texels.size() / 2, texels.size() - 4}) {
    EXPECT_EQ(texels[at], 0) << at;
    EXPECT_EQ(texels[at + 1], 255) << at;
    EXPECT_EQ(texels[at + 2], 0) << at;
  }

  // The window draws on after the buffer is gone.
  gl.destroyPbuffer(buffer);
  gl.setClearColour(vector4{0.0f, 0.0f, 1.0f, 1.0f});
  gl.clearBuffers(1);
  ExpectNear(At(10, 10), {0, 0, 255});
}
