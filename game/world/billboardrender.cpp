/*
 * Draws a flat model turned to the camera and keeps its spin from frame to frame. Render writes
 * the two colours, advances m_rotation, then has BillboardTransform build the matrix for the draw.
 * Spin accumulates call by call, while drift is worked out afresh from the render clock and the
 * phase, so it needs no running state.
 */
#include "game/world/billboardrender.h"

#include <cmath>

#include "app/savegame/savegamedata.h"
#include "app/task.h"
#include "game/world/interpolator.h"
#include "game/world/upcalls.h"
#include "model/hierarchy/hierarchystatic.h"
#include "model/mesh/mesh.h"
#include "render/statevarinstance.h"

const SaveData BillboardRender::kSaveRows[3] = {
    VR2_SAVE_ROW(BillboardRender, m_phase, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(BillboardRender, m_rotation, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(BillboardRender, m_spin, 1, 4, SK_Records, 0),
};

void SetInstanceVariable(MeshInstance* instance, const char* name, const vector4& value) {
  if (instance == nullptr) return;
  const size_t entries = instance->getList(static_cast<StateBlock_Type>(instance->currentList)).size();
  for (uint32_t i = 0; i < entries; ++i)
    if (StateVariableInstance* store = instance->getVariable(i)) store->setVariable(name, &value);
}

matrix4 BillboardTransform(const matrix4& cameraView, float rotation, float phase, float driftPeriod,
                           float driftRadius, float renderClock, const vector3& position, float size, float sizeBonus) {
  matrix4 facing = matrix4::ident;
  // Columns of the view laid out as rows give the transpose, which for a pure rotation is the
  // inverse, so the model's axes line up with the camera's.
  for (int r = 0; r < 3; ++r) facing.PutVector3InRow(r, vector3(cameraView(0, r), cameraView(1, r), cameraView(2, r)));
  matrix3 spin;
  spin.MakeRotateZ(rotation);
  matrix4 world = facing * matrix4(spin);
  vector3 drift = vector3::zero;
  if (driftPeriod > 0.0f) {
    // With a period of 20 and phase 0, a is about 1.57 after 31.4 s, a quarter circle; a full one
    // takes about 126 s. The offset runs along world X and Y, whichever way the camera looks.
    const float a = phase + renderClock / driftPeriod;
    drift = vector3(std::cos(a) * driftRadius, std::sin(a) * driftRadius, 0.0f);
  }
  world.PutVector3InRow(3, position + drift);
  world.Scale(size * (1.0f + sizeBonus));
  return world;
}

void BillboardRender::Render(const Camera* camera, MeshRenderProxy& proxy, const vector4& diffuse,
                             const vector4& emission, const HierarchyStatic* hierarchy, const vector3& position,
                             float size, float sizeBonus, MeshInstance* instance) {
  SetInstanceVariable(instance, "$diffuseColour", diffuse);
  SetInstanceVariable(instance, "$emissionColour", emission);
  const float speed = Interpolator::m_bPaused ? 0.0f : Interpolator::m_timeDistortion;
  // A spin of 0.5 with both factors at 1 adds 0.01 radians over a 0.02 s frame. Each call adds a
  // frame's turn, so the rate holds for one call per frame.
  m_rotation += m_spin * Interpolator::m_realTimeDistortion * speed * taskDeltaTimeElapsed();
  if (hierarchy == nullptr) return;
  const matrix4 world =
      BillboardTransform(worldUpCalls().cameraViewMatrix(camera), m_rotation, m_phase, m_driftPeriod, m_driftRadius,
                         Interpolator::m_oldTime + Interpolator::m_renderTime, position, size, sizeBonus);
  hierarchy->render(camera, world, proxy, instance, 0, 1.0f, 0.0f, vector4(0.0f, 0.0f, 0.0f, 0.0f), 3);
}

bool BillboardRender::save(SaveGameData* data, SaveType type) {
  // The 3 here and in restore must match the length of kSaveRows.
  return saveDescribed(data, type, "BillboardRender", kSaveRows, 3);
}

bool BillboardRender::restore(SaveGameData* data) { return restoreDescribed(data, "BillboardRender", kSaveRows, 3); }
