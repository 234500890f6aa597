#pragma once
// Render textures: the hyperspace image and the shadow map are drawn off screen into pixel
// buffers that are afterwards bound as textures. RenderTextureManager makes at most one of
// each at start-up, as the card allows; a buffer that cannot be made switches its capability
// off for the rest of the run, so the renderer falls back to drawing without it. Main thread
// only.

#include <cstdint>

#include "core/math/matrix.h"
#include "render/rgltypes.h"

struct rndTable;

/// One pixel buffer drawn into and bound as a texture.
class RenderTexture {
 public:
  RenderTexture(rndTable* table, PBuffer* buffer) : m_table(table), m_buffer(buffer) {}
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  /// Makes the buffer's context current; the table's answer.
  bool Apply();
  /// Returns to the window's context; the table's answer.
  bool Unapply();
  /// Binds the buffer's image of kind as a texture (plain depth); the table's answer.
  bool Bind(PBufferTexture kind);
  void Unbind(PBufferTexture kind);
  /// Projects the shadow map on unit from the light's view (perspective fovy, aspect, near, far).
  void StartShadow(const matrix4& lightView, float fovy, float aspect, float nearPlane, float farPlane, int unit);
  /// Undoes StartShadow, keeping the active unit.
  void EndShadow();

  PBuffer* getBuffer() const { return m_buffer; }

 private:
  rndTable* m_table;
  PBuffer* m_buffer;
  int m_shadowUnit = -1;
};

class RenderTextureManager {
 public:
  enum Slot { eHyperspace = 0, eShadow = 1, eSlots = 2 };

  /// Makes the empty manager; false when it exists.
  static bool startup();
  /// Makes the render textures the card allows through table.
  static bool initialize(rndTable* table);
  /// Destroys the buffers and the manager; false when there was none.
  static bool shutdown();
  static RenderTextureManager* i() { return s_instance; }

  /// The render texture of slot, or null.
  RenderTexture* get(Slot slot) const { return m_slots[slot]; }
  /// Buffer sides: the options "hyperspaceResolution" (512) and "shadowResolution" (2048) until
  /// a buffer is made, then the size it was given.
  unsigned int getHyperspaceSize() const { return m_hyperspaceSize; }
  unsigned int getShadowSize() const { return m_shadowSize; }
  uint32_t getApplyCount() const { return m_applyCount; }
  uint32_t getUnapplyCount() const { return m_unapplyCount; }

 private:
  friend class RenderTexture;
  RenderTextureManager() = default;

  rndTable* m_table = nullptr;
  RenderTexture* m_slots[eSlots] = {};
  unsigned int m_hyperspaceSize = 512;
  unsigned int m_shadowSize = 2048;
  uint32_t m_applyCount = 0;
  uint32_t m_unapplyCount = 0;
  static RenderTextureManager* s_instance;
};
