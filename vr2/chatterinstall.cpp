/*
 * Gives the chatter's sound event handler its view of the running game and puts its start,
 * shutdown and frequency functions into the application's call slots. The handler asks through an
 * interface, and the answers are looked up in the main UI, sound manager and settings at each
 * call, so any of these may be absent or replaced between calls.
 */
#include "vr2/chatterinstall.h"

#include "app/appsystems.h"
#include "app/gamesettings.h"
#include "game/chatter/soundeventhandler.h"
#include "game/hud/mainui.h"
#include "game/sensors/selector.h"
#include "game/sensors/selpredicates.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/strikegroups/strikegroup.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/sob/selection.h"
#include "ui/render/uisound.h"

namespace {

// The rubric of a campaign's game.
constexpr int32_t kRubricCampaign = 1;

class ProgramSurroundings final : public SoundEventHandler::Surroundings {
 public:
  // The result points at the selector's own group, not a copy; null when there is no main UI.
  const Selection* hotKeyGroup(int group) const override {
    MainUI* ui = MainUI::i();
    return ui != nullptr ? &ui->selector().getHotKeyGroup(group) : nullptr;
  }
  bool isBuilderAcceptingDocks(Sob& object) const override {
    AbilityType abilities[2] = {AB_Builder, AB_AcceptDocking};
    return selShipIsCurrentlyAbleExt(&object, abilities);
  }
  bool inStrikeGroup(const Squadron& squadron) const override { return squadron.getStrikeGroup() != nullptr; }
  // The pointer must really be a StrikeGroup, since the static_cast checks nothing. On false, for
  // a null group or one without a centre squadron, position is left as it was.
  bool strikeGroupCentre(const void* strikeGroup, vector3& position) const override {
    const Squadron* centre =
        strikeGroup != nullptr ? static_cast<const StrikeGroup*>(strikeGroup)->getCentreSquadron() : nullptr;
    if (centre == nullptr) return false;
    position = centre->getPositionVis();
    return true;
  }
  void playInterfaceSound(const char* name) override {
    if (UI::UISoundManager* sounds = UI::UISoundManager::Instance()) sounds->PlaySound(name);
  }
  // Without settings the answer is false, as for a game of another rubric.
  bool inCampaign() const override {
    const GameSettings* settings = GameSettings::Instance();
    return settings != nullptr && settings->getGameRubric() == kRubricCampaign;
  }
};

}  // namespace

void chatterInstall() {
  // Static because the handler is given its address, which has to stay valid after this function
  // returns.
  static ProgramSurroundings s_surroundings;
  SoundEventHandler::setSurroundings(&s_surroundings);
  AppSystemInstall<bool()>(CallName::SoundEventHandler_initialise, &SoundEventHandler::initialise);
  AppSystemInstall<bool()>(CallName::SoundEventHandler_shutDown, &SoundEventHandler::shutDown);
  AppSystemInstall<void(unsigned int)>(CallName::SoundEventHandler_SetGlobalChatterFrequencyModifier,
                                       [](unsigned int modifier) { SoundEventHandler::setGlobalFrequencyModifier(modifier); });
}
