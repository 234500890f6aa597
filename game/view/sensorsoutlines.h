#pragma once
// The sensors view's outlines of nebulae and dust clouds where they cut the horizontal plane
// through the origin, merged through arc arrays so that overlapping clouds read as one shape.
// Dust clouds are watched: creating or removing one rebuilds their outlines at the next
// Render. Nebulae are not watched: their outlines are built at the first Render. Main thread
// only; no failure cases.

#include <initializer_list>

#include "game/view/arcarray.h"
#include "game/world/sob/selection.h"

class Universe;
struct rndTable;

class SensorsOutlines {
 public:
  /// Registers with the universe (when one exists) for dust clouds; both outlines will build.
  SensorsOutlines();
  /// Unregisters from the universe it registered with, if that universe still exists.
  ~SensorsOutlines();
  SensorsOutlines(const SensorsOutlines&) = delete;
  SensorsOutlines& operator=(const SensorsOutlines&) = delete;

  /// Rebuilds what needs it from the universe's awake nebulae (index 0) and dust clouds
  /// (index 1), then draws both with alpha blending, restoring the blend state.
  void Render(rndTable& table, const Universe& universe);
  /// Draws arc arrays with alpha blending, restoring the blend state (the outlines and the
  /// sensors blobs' equators).
  static void renderBlended(rndTable& table, std::initializer_list<const ArcArray*> arrays);

  bool needsRebuild(int index) const { return m_rebuild[index]; }
  const ArcArray& outlines(int index) const { return m_arrays[index]; }

 private:
  class Observer : public Selection::Observer {
   public:
    explicit Observer(SensorsOutlines* outlines) : m_outlines(outlines) {}
    void Notify_Insertion(Sob* sob) override;
    void Notify_Removal(Sob* sob) override;

   private:
    void mark(const Sob* sob);
    SensorsOutlines* m_outlines;
  };

  ArcArray m_arrays[2];
  bool m_rebuild[2] = {true, true};
  Observer m_observer{this};
  Universe* m_registeredWith = nullptr;
};
