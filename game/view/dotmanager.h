#pragma once
// DotManager: dots (smoothed points of a size and a colour) for objects too far away to draw
// as meshes, navigation lights and order markers. Dots are queued into one batch and drawn
// with one call whenever the point size or the blending changes, the batch holds 255 dots, or
// a pass flushes it; dots still queued at the end of a pass wait for the next flush.
//
// The batch is a fixed array made once: queuing a dot allocates nothing, and the render state
// for drawing dots is set up once per batch, through the rendering table `gl`. Main thread
// only; nothing here fails.

#include <cstdint>
#include <memory>

#include "core/math/vector.h"
#include "render/rgltypes.h"

class DotManager {
 public:
  /// Dots in the batch's array; one draw takes at most kBatchSize - 1 of them.
  static constexpr uint32_t kBatchSize = 256;

  /// The instance, made on first use.
  static DotManager* i();

  /// Makes the batch's vertices, an empty batch and no point size yet (-1).
  void startup();
  /// Queues one dot (position with w, RGBA colour, size in pixels); see the class comment.
  void batchPoint(const vector4& position, const vector4& colour, float size, BlendFunc source, BlendFunc destination);
  /// Draws the queued dots with the batch's size and blending and empties the batch; nothing,
  /// not even a state change, when it is empty.
  void flushPointBatch();

  uint32_t queued() const { return m_count; }
  float pointSize() const { return m_pointSize; }

 private:
  friend int DotManagerStartup();
  friend int DotManagerShutdown();

  uint32_t m_count = 0;
  std::unique_ptr<FatVertex[]> m_vertices;
  float m_pointSize = -1.0f;
  BlendFunc m_source = BlendFunc{};
  BlendFunc m_destination = BlendFunc{};

  static std::unique_ptr<DotManager> s_instance;
};

/// The application start-up row "DotManager": makes the instance when there is none; 1.
int DotManagerStartup();
/// Frees the batch and the instance; 1.
int DotManagerShutdown();
