#pragma once
// ResourceCommand makes a squadron of collectors harvest asteroids and salvage and bring the
// resource units home: it chooses a resource, flies next to it, takes one of its resourcing
// spaces (or latches to it), harvests until the collector is full or the resource is empty,
// moves clear, docks with the best drop-off ship (the command is suspended meanwhile) and,
// once the hold has unloaded and launched the squadron, resumes where it left off. The
// harvesting itself is the resource's update, which calls resourcingDone when a trip ends.
//
// Runs inside the world step on every copy of a game: candidates are the asteroids then the
// salvage in world order, scores are whole numbers, resource arithmetic is Fixed<10>, ties go
// to the lower id and waiting collectors re-choose on steps staggered by their id. The speech
// timer is not simulation state: it is not saved and starts at 0 after a restore. A saved state
// outside 0 to 8 fails the load.

#include <cstdint>

#include "game/squadrons/command.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

class Resource;
class Ship;
struct ShipsUpCalls;

class ResourceCommand : public Command {
 public:
  enum ResourcingState : int32_t {
    ChoosingAction = 0,
    ApproachingResource,
    LatchingToResource,
    FlyingToResourcePoint,
    WaitingForSpace,
    Harvesting,
    MovingUpFromResource,
    ReturningToDock,
    Docking,
    NumResourcingStates,
  };

  ResourceCommand(Squadron* squadron, const Selection& resources, CommandOrigin origin);
  explicit ResourceCommand(SaveGameData* data);
  ~ResourceCommand() override;
  static bool install();
  /// Fills the resources' and the hold's calls into the collectors' commands.
  static void fillUpCalls(ShipsUpCalls& ships);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "ResourceCommand"; }

  bool update(float dt) override;
  /// Another kind, or a harvest order not naming the target, replaces this; one naming it (or
  /// naming nothing) is merged into this command.
  bool canBeInterrupted(CommandType type, Command* command) override;
  CommandType getCommandType() const override { return COMMAND_Resource; }
  const char* getName() const override { return "COMMAND_Resource"; }
  void resetCommand() override;
  void cleanUpCommand() override;
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;
  Sob* getSobToNotCollideWith() const override;
  Sob* getSobToNotAvoid() const override;

  /// The resource's update: the collector is full or the resource is empty.
  void resourcingDone();
  /// The best non-empty awake resource for the squadron's first ship; null.
  static Resource* getBestTarget(const Squadron* squadron);
  /// Appends every non-empty awake resource within "initialExtraResourcesDistance" of the
  /// selection's average position.
  static void getExtraResources(Selection& selection, const Ship* ship);

  Resource* getTarget() const;
  ResourcingState getState() const { return m_resourcingState; }
  const Selection& getTargetList() const { return m_resourceTargetList; }
  bool isResourcingSalvage() const { return m_resourcingSalvage; }
  bool isFirstTime() const { return m_firstTime; }
  float getSpeechTimer() const { return m_speechTimer; }

 private:
  Ship* collector() const;
  void setState(ResourcingState state);
  Resource* getClosestResource(bool firstTime);
  void chooseTarget(bool firstTime);
  void moveToResource(Resource* resource);
  void moveToResourcePoint(Resource* resource);
  void moveUpFromResourcePoint(Resource* resource);
  bool earlyDock();
  bool dock();
  void endResourceAnimation();
  void publishCollection(int32_t reason);

  SobID m_resourceTarget;
  Selection m_resourceTargetList;
  ResourcingState m_resourcingState = ChoosingAction;
  bool m_resourcingSalvage = false;
  bool m_firstTime = true;
  float m_speechTimer = 0.0f;

  static const SaveData kSaveRows[5];
};

/// True for an object that is no asteroid or salvage, else whether the resource is empty.
bool resourceEmpty(const Sob* sob);

/// Orders candidate resources for one collector: its kind of resource, then distance band and
/// busyness, then whether the resource can fill it, then the quadrant seen from its drop-off
/// ship and the distance (or, without a drop-off ship, the lower id).
class CompareResources : public Selection::MinElementCompare {
 public:
  CompareResources(const Ship* collector, const Ship* dropOff) : m_collector(collector), m_dropOff(dropOff) {}
  bool Compare(Sob* a, Sob* b) override;

 private:
  uint32_t score(const Resource* resource) const;
  int32_t quadrant(const Resource* resource) const;

  const Ship* m_collector;
  const Ship* m_dropOff;
};
