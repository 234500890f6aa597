/*
 * Steps the motion of effect particles and hands the result to each particle's object as a
 * transform. The three moving models share one order: change the velocity if a force acts, apply
 * drag, then add velocity times dt to the position. The planar model has no motion and rewrites
 * the spot its starting position was projected to. The two models that follow a parent look up its
 * handle on their first move and query the manager again on each move. Position and velocity
 * belong to each clone, while the wind is shared static state.
 */
#include "fx/fxdynamics.h"

#include <algorithm>
#include <cmath>

#include "fx/fxmath.h"
#include "fx/fxregistry.h"

namespace {

// The drag step's reference interval: a drag of 0 stops a particle within it.
constexpr float kDragInterval = 0.1f;

}  // namespace

void FXApplyDrag(vector3& velocity, float drag, float dt) {
  const float k = std::clamp(dt / kDragInterval, 0.0f, 1.0f);
  const float keep = std::max(0.0f, 1.0f - (1.0f - drag) * k);
  velocity *= keep;
}

// ---- collision surfaces ----------------------------------------------------------------------

FXCollisionSurf::~FXCollisionSurf() = default;

bool FXCollisionSurfPlanar::Inside(const vector3&) const { return false; }

// The point and normal are left unwritten, so a caller may read them only after a true result.
bool FXCollisionSurfPlanar::FindCollision(const vector3&, const vector3&, vector3&, vector3&) const { return false; }

// ---- Newtonian -------------------------------------------------------------------------------

const vector3 FXDynamicsNewton::s_gravity{0.0f, -58.86f, 0.0f};
vector3 FXDynamicsNewton::s_wind{0.0f, 0.0f, 0.0f};
// Static, so the surface pointer that a clone copies stays valid whichever model object goes
// first.
const FXCollisionSurfPlanar FXDynamicsNewton::s_defaultColSurf;

std::unique_ptr<FXManager::Dynamics> FXDynamicsNewton::Clone() const {
  return std::unique_ptr<FXManager::Dynamics>(new FXDynamicsNewton(*this));
}

// Gravity and wind are both accelerations, so the wind adds speed on each step instead of setting
// it. The position uses the velocity already updated in this step: from rest, with drag 1,
// modifier 1, no wind and dt 0.1, the y velocity becomes -5.886 and y drops by 0.5886.
bool FXDynamicsNewton::MoveObject(FXManager::Object* object, float dt) {
  m_velocity += s_gravity * (m_gravityModifier * dt);
  m_velocity += s_wind * (m_windModifier * dt);
  FXApplyDrag(m_velocity, m_drag, dt);
  m_position += m_velocity * dt;
  matrix4 transform;
  fxmath::MakeAlignZAxis(transform, m_velocity, m_position);
  object->SetTransform(transform);
  return false;
}

bool FXDynamicsNewton::CheckCollision(vector3&, vector3&, const vector3&, const vector3&, const vector3&, float) const {
  return false;
}

// A NaN fails both comparisons, so it too leaves the old modifier in place.
void FXDynamicsNewton::SetModifierGravity(float modifier) {
  if (modifier >= 0.0f && modifier <= 1.0f) m_gravityModifier = modifier;
}

void FXDynamicsNewton::SetModifierWind(float modifier) {
  if (modifier >= 0.0f && modifier <= 1.0f) m_windModifier = modifier;
}

void FXDynamicsNewton::SetDrag(float drag) {
  if (drag >= 0.0f) m_drag = drag;
}

// The range is checked before the cast, so the field holds only named responses.
void FXDynamicsNewton::SetCollision(int response) {
  if (response >= COLLISION_NONE && response <= COLLISION_DIE) m_collision = static_cast<CollisionResponse>(response);
}

// Particles keep no copy of the wind, so those already in flight feel the new value at their next
// move.
void FXDynamicsNewton::SetWind(const vector3& wind) { s_wind = wind; }

// ---- gravity well ----------------------------------------------------------------------------

std::unique_ptr<FXManager::Dynamics> FXDynamicsGravwell::Clone() const {
  return std::unique_ptr<FXManager::Dynamics>(new FXDynamicsGravwell(*this));
}

bool FXDynamicsGravwell::MoveObject(FXManager::Object* object, float dt) {
  // The prototype has no object to ask, so the parent can only be bound once the particle itself
  // moves.
  if (m_reference == FXManager::InvalidHandle) m_reference = object->GetParent();
  const FXManager* manager = FXManager::Instance();
  if (manager != nullptr && !manager->ObjectIsDead(m_reference)) {
    matrix4 centre;
    manager->ObjectGetTransform(m_reference, centre);
    const vector3 toward = fxmath::GetTranslation(centre) - m_position;
    const float distanceSqr = toward.lengthSquared();
    // The pull does not weaken with distance; at the centre there is no direction to pull in.
    if (distanceSqr > 0.0f) {
      // Dividing by the distance makes the direction a unit vector. With the centre (3, 0, 4)
      // away, strength 10 and dt 0.1, the factor is 0.2 and the velocity gains (0.6, 0, 0.8), a
      // length of exactly 1.
      m_velocity += toward * (manager->ObjectGetGravwellStrength(m_reference) * dt / std::sqrt(distanceSqr));
    }
  }
  FXApplyDrag(m_velocity, m_drag, dt);
  m_position += m_velocity * dt;
  // Starting from the object's current transform keeps its axes; only the translation is replaced.
  matrix4 transform = object->GetTransform();
  fxmath::SetTranslation(transform, m_position);
  object->SetTransform(transform);
  return false;
}

// ---- local -----------------------------------------------------------------------------------

std::unique_ptr<FXManager::Dynamics> FXDynamicsLocal::Clone() const {
  return std::unique_ptr<FXManager::Dynamics>(new FXDynamicsLocal(*this));
}

bool FXDynamicsLocal::MoveObject(FXManager::Object* object, float dt) {
  // Must be read before the handle is bound below, as it also decides whether the primed values
  // still need converting.
  const bool first = m_reference == FXManager::InvalidHandle;
  if (first) m_reference = object->GetParent();
  const FXManager* manager = FXManager::Instance();
  if (manager == nullptr || manager->ObjectIsDead(m_reference)) return true;

  matrix4 frame;
  manager->ObjectGetTransform(m_reference, frame);
  const vector3 x = fxmath::GetXAxis(frame);
  const vector3 y = fxmath::GetYAxis(frame);
  const vector3 z = fxmath::GetZAxis(frame);
  vector3 origin = fxmath::GetTranslation(frame);
  vector3 offset;
  // The offset is given along the parent's axes, so it is turned into world space before it moves
  // the origin.
  if (manager->ObjectGetOffset(m_reference, offset)) origin += x * offset.x + y * offset.y + z * offset.z;
  // The frame gets the same origin the conversion below subtracts, so a particle begins where its
  // creator put it.
  fxmath::SetTranslation(frame, origin);

  if (first) {
    // The creator primed world values; from here on they are kept in the parent's frame.
    const vector3 relative = m_position - origin;
    // The dot products undo the parent's rotation, which holds for perpendicular axes of unit
    // length. With an unrotated parent whose origin is (10, 1, 0), a particle primed at (12, 1, 0)
    // is stored as (2, 0, 0). The velocity is only rotated, since a direction has no origin to
    // subtract.
    m_position = vector3(dot(x, relative), dot(y, relative), dot(z, relative));
    m_velocity = vector3(dot(x, m_velocity), dot(y, m_velocity), dot(z, m_velocity));
  }
  FXApplyDrag(m_velocity, m_drag, dt);
  m_position += m_velocity * dt;
  fxmath::TranslateSelf(frame, m_position);
  object->SetTransform(frame);
  return false;
}

// ---- planar ----------------------------------------------------------------------------------

std::unique_ptr<FXManager::Dynamics> FXDynamicsPlanar::Clone() const {
  return std::unique_ptr<FXManager::Dynamics>(new FXDynamicsPlanar(*this));
}

// Subtracts the signed distance to the plane along the normal, which needs a normal of unit
// length. On the default plane (3, 5, 2) becomes (3, 0, 2).
void FXDynamicsPlanar::InitialPosition(const vector3& position) {
  m_position = position - m_normal * (dot(m_normal, position) + m_distance);
}

bool FXDynamicsPlanar::MoveObject(FXManager::Object* object, float) {
  matrix3 axes;
  fxmath::MakeAlignYAxis(axes, m_normal);
  matrix4 transform = matrix4::ident;
  transform.PutVector3InRow(0, axes.GetRow(0));
  transform.PutVector3InRow(1, axes.GetRow(1));
  transform.PutVector3InRow(2, axes.GetRow(2));
  fxmath::SetTranslation(transform, m_position);
  object->SetTransform(transform);
  return false;
}

// ---- the manager's table ---------------------------------------------------------------------

std::unique_ptr<FXManager::Dynamics> FXMakeNewton(const FXDynamicsSetup& setup) {
  // A setup value the setters refuse leaves the default standing: a gravity modifier of 2 yields a
  // particle with modifier 1.
  auto newton = std::unique_ptr<FXDynamicsNewton>(new FXDynamicsNewton());
  newton->SetModifierGravity(setup.gravityModifier);
  newton->SetModifierWind(setup.windModifier);
  newton->SetDrag(setup.drag);
  newton->SetCollision(setup.collision);
  return newton;
}

std::unique_ptr<FXManager::Dynamics> FXMakePlanar(const FXDynamicsSetup&) {
  return std::unique_ptr<FXManager::Dynamics>(new FXDynamicsPlanar());
}

std::unique_ptr<FXManager::Dynamics> FXMakeLocal(const FXDynamicsSetup&) {
  return std::unique_ptr<FXManager::Dynamics>(new FXDynamicsLocal());
}

std::unique_ptr<FXManager::Dynamics> FXMakeGravwell(const FXDynamicsSetup&) {
  return std::unique_ptr<FXManager::Dynamics>(new FXDynamicsGravwell());
}
