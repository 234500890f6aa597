/*
 * Collects points in a fixed vertex array and draws them together while they share size and
 * blending. batchPoint flushes the old batch before accepting a dot that does not fit it, and the
 * remainder waits for an explicit flushPointBatch. Shutdown drops dots still queued, and a later
 * i() makes a fresh instance.
 */
#include "game/view/dotmanager.h"

#include "game/view/drawstate.h"
#include "render/rndtable.h"

std::unique_ptr<DotManager> DotManager::s_instance;

DotManager* DotManager::i() {
  if (!s_instance) {
    s_instance = std::make_unique<DotManager>();
    s_instance->startup();
  }
  return s_instance.get();
}

int DotManagerStartup() {
  DotManager::i();
  return 1;
}

int DotManagerShutdown() {
  DotManager::s_instance.reset();
  return 1;
}

void DotManager::startup() {
  m_vertices = std::make_unique<FatVertex[]>(kBatchSize);
  m_pointSize = -1.0f;
  m_count = 0;
}

void DotManager::batchPoint(const vector4& position, const vector4& colour, float size, BlendFunc source,
                            BlendFunc destination) {
  // A batch whose size is not above 0 takes the next dot's size instead of being flushed.
  if (m_count != 0 && m_pointSize > 0.0f && (size != m_pointSize || source != m_source || destination != m_destination))
    flushPointBatch();
  // Both flush checks must precede the assignments below, because the flush draws with the stored
  // size and blending of the old batch.
  if (m_count >= kBatchSize - 1) flushPointBatch();
  m_pointSize = size;
  m_source = source;
  m_destination = destination;
  FatVertex& vertex = m_vertices[m_count++];
  vertex.position[0] = position.x;
  vertex.position[1] = position.y;
  vertex.position[2] = position.z;
  vertex.position[3] = position.w;
  vertex.colour[0] = colour.x;
  vertex.colour[1] = colour.y;
  vertex.colour[2] = colour.z;
  vertex.colour[3] = colour.w;
}

void DotManager::flushPointBatch() {
  if (m_count == 0) return;
  static const BooleanCap kCaps[] = {depthbufferCap, cullCap, blendCap, pointsmoothCap, allCaps};
  CapRecord caps;
  caps.ensure(kCaps);
  {
    // The inner block ends this object's life before caps.restore(), so the blend factors go back
    // first and the capabilities last.
    const BlendFactors blend(m_source, m_destination);
    const float size = gl.getPointSize();
    gl.setPointSize(m_pointSize);
    gl.renderPrimitive(pointList, static_cast<int>(m_count), m_vertices.get(), vcPosition3 | vcColour);
    m_count = 0;
    gl.setPointSize(size);
  }
  caps.restore();
}
