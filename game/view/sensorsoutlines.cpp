/*
 * Keeps one arc array for nebulae and one for dust clouds and draws both blended. The observer
 * sets a rebuild flag when the universe reports a dust cloud inserted or removed; the next Render
 * refills that array from the awake objects, intersects the spheres and clears the flag. Between
 * rebuilds the stored arcs are drawn again, as movement alone sets no flag.
 */
#include "game/view/sensorsoutlines.h"

#include "game/ships/dustcloud.h"
#include "game/ships/nebula.h"
#include "game/world/itweak.h"
#include "game/world/universe.h"
#include "render/rndtable.h"

namespace {

// The order gives the index into m_arrays and m_rebuild: 0 for nebulae, 1 for dust clouds.
constexpr SobType kTypes[2] = {SobType::Nebula, SobType::DustCloud};

// Anything but a dust cloud is cast to a nebula, so pass only objects of the types in kTypes.
float radiusOf(const Sob* sob) {
  if (sob->getSobType() == SobType::DustCloud) return static_cast<const DustCloud*>(sob)->m_radius;
  return static_cast<const Nebula*>(sob)->m_radius;
}

vector4 outlineColour() {
  return ITweak::i() != nullptr ? ITweak::i()->dustCloud.sensorsOutlineColour : vector4(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace

SensorsOutlines::SensorsOutlines() {
  // Without a universe nothing is watched, but the first Render still builds both outlines because
  // the flags start true.
  if (universe == nullptr) return;
  m_registeredWith = universe;
  m_registeredWith->registerObserverOfSobsOfType(SobType::DustCloud, &m_observer);
}

SensorsOutlines::~SensorsOutlines() {
  // A universe deleted since has no observer list left to leave.
  if (m_registeredWith != nullptr && m_registeredWith == universe)
    m_registeredWith->removeObserverOfSobsOfType(SobType::DustCloud, &m_observer);
}

void SensorsOutlines::Observer::mark(const Sob* sob) {
  if (sob == nullptr) return;
  if (sob->getSobType() == SobType::DustCloud) m_outlines->m_rebuild[1] = true;
  if (sob->getSobType() == SobType::Nebula) m_outlines->m_rebuild[0] = true;
}

void SensorsOutlines::Observer::Notify_Insertion(Sob* sob) { mark(sob); }
void SensorsOutlines::Observer::Notify_Removal(Sob* sob) { mark(sob); }

void SensorsOutlines::Render(rndTable& table, const Universe& world) {
  for (int index = 0; index < 2; ++index) {
    if (!m_rebuild[index]) continue;
    m_arrays[index].clear();
    m_rebuild[index] = false;
    // The colour is read only at a rebuild, so a changed tweak value shows at the next one.
    const vector4 colour = outlineColour();
    for (Sob* sob : world.getAwakeSobsOfType(kTypes[index]))
      m_arrays[index].addSphere(sob->getPosition(), radiusOf(sob), colour, 0.0f);
    m_arrays[index].computeIntersections();
  }
  renderBlended(table, {&m_arrays[0], &m_arrays[1]});
}

void SensorsOutlines::renderBlended(rndTable& table, std::initializer_list<const ArcArray*> arrays) {
  const unsigned int src = table.getSrcBlend(), dest = table.getDestBlend();
  const bool blend = table.getCap(blendCap);
  table.setSrcBlend(srcalphaBlend);
  table.setDestBlend(invsrcalphaBlend);
  table.setCap(blendCap, true);
  for (const ArcArray* array : arrays) array->render();
  table.setSrcBlend(src);
  table.setDestBlend(dest);
  table.setCap(blendCap, blend);
}
