#pragma once
// UI::BuildQueueMenu: the in-game screen with one row per production ship of the local player,
// showing the first ship job and the first subsystem job of its queue (with how many jobs of
// the same item follow), and one row for the player's research, each with pause and cancel
// buttons and a button opening the full build or research menu. It watches the local player's
// squadron list and rebuilds its rows when squadrons come or go; it closes itself once the
// local player is out of the game. Orders leave through OrderSenders; the menus it opens are
// reached by name and through HudUpCalls. Main thread, render clock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/players/buildrules.h"
#include "game/squadrons/squadronlist.h"
#include "ui/screens/screen.h"

class BuildQueue;
class LuaConfig;
class Selection;
class UIBuildJob;

namespace UI {

/// The first job of one build type in queue order, and how many jobs of the same item follow
/// it (itself included; jobs of the other build type are passed over, another item of its own
/// type ends the count). first is null when the queue holds no job of the type.
struct BuildQueueRun {
  const UIBuildJob* first = nullptr;
  int32_t count = 0;
};
BuildQueueRun FirstBuildRun(const std::vector<std::unique_ptr<UIBuildJob>>& jobs, BuildType type);

/// The job a cancel of type takes: the job right after the first one of the type when it is of
/// the same item, else the first one; null when there is none.
const UIBuildJob* JobToCancel(const std::vector<std::unique_ptr<UIBuildJob>>& jobs, BuildType type);

/// format with its "%s" replaced by name and its "%d" by count, each once and in that role
/// whatever their order; "%%" is a per-cent sign and every other sequence is copied as text.
std::wstring FormatBuildCount(const std::wstring& format, const std::wstring& name, int32_t count);

/// Cancels the job JobToCancel picks on the queue of the ship in button's m_customData.
void CancelBuildOfType(InterfaceElement* button, BuildType type);

class BuildQueueMenu : public NewUIScreen, public SquadronList::Observer {
 public:
  explicit BuildQueueMenu(const char* name);
  ~BuildQueueMenu() override;

  static NewUIScreen* Make(const char* name) { return new BuildQueueMenu(name); }
  /// Registers the type "BuildQueueMenu" with the screen factory.
  static void Register();

  void Update(unsigned long milliseconds) override;
  void OnActivate(bool) override {}
  void OnLoad(LuaConfig& file) override;
  void OnPostLoad() override;

  void Notify_Insertion(Squadron*) override { m_rebuild = true; }
  void Notify_Removal(Squadron*) override { m_rebuild = true; }

  static void OnSelectBuild(InterfaceElement* button, int, int, unsigned long);
  static void OnPauseBuild(InterfaceElement* button, int, int, unsigned long);
  static void OnCancelBuild(InterfaceElement* button, int, int, unsigned long);
  static void OnPauseSubsystem(InterfaceElement* button, int, int, unsigned long);
  static void OnCancelSubsystem(InterfaceElement* button, int, int, unsigned long);
  static void OnSelectResearch(InterfaceElement* button, int, int, unsigned long);
  static void OnPauseResearch(InterfaceElement* button, int, int, unsigned long);
  static void OnCancelResearch(InterfaceElement* button, int, int, unsigned long);

  InterfaceElement* m_queueFrame = nullptr;
  InterfaceElement* m_shipRowTemplate = nullptr;
  InterfaceElement* m_researchRowTemplate = nullptr;
  std::wstring m_countFormat;
  bool m_rebuild = true;

 private:
  /// Observes the local player's squadron list, leaving the one observed before.
  void observeLocalPlayer();
  void rebuildRows();
  void addSelection(Selection& ships);
  void refreshResearchRow(InterfaceElement* row);
  void refreshShipRow(InterfaceElement* row);
  void refreshPart(InterfaceElement* row, int32_t shipId, const BuildQueue& queue, BuildType type);

  /// The list observed now, or null.
  SquadronList* m_observed = nullptr;
};

}  // namespace UI
