/*
 * Calls slots of three upcall tables, for the viewer, the scene frame and the effects, while
 * nothing is installed in them, and compares what comes back with a neutral value. Each row pairs
 * a slot's name with a callable that takes the table and returns text, and with the text expected.
 * Calls that return a value or fill out parameters turn that into text themselves, while plain
 * void calls go through a wrapper whose expected text is "done". One test at the end hands the
 * three arrays to a shared helper, so covering another slot means adding a row and no new test.
 */
#include "game/view/upcalls.h"

#include <gtest/gtest.h>

#include <string>

#include "support/upcall_slots.h"

namespace {

using vr2test::UpCallText;

// Adapts a call that returns nothing to the string-returning form the rows need. Table occurs only
// in the return type, so it cannot be deduced from f and must be spelled out, as in
// done<ViewUpCalls>(...); F is deduced from the lambda.
template <class Table, class F>
std::function<std::string(const Table&)> done(F f) {
  return vr2test::UpCallDone<Table>(f);
}

// A null with a type, so that a row passes it as an object pointer and not as a bare literal. An
// unfilled slot has to give its answer without reading through the object.
Sob* const kSob = nullptr;
// Used where a scene slot takes its camera by pointer. A parameter taken by reference cannot be
// null, which is why the computeNlips row passes AbsentObject<Camera>() instead.
const Camera* const kCamera = nullptr;

using ViewSlot = vr2test::UpCallSlot<ViewUpCalls>;
// Expected floats are built with the same UpCallText that formats the answer, so the rows depend
// on the value and not on how many digits are printed. The ids passed in, such as patch 3, channel
// 4 and emitter 5, come from no earlier call: the rows for loadPatch, playPatch and addEmitter
// expect -1. They are ordinary non-negative numbers, so a neutral answer is not the result of
// passing an id that is plainly invalid.
const ViewSlot kViewSlots[] = {
    // An unfilled viewer hides what fog of war hides, draws meshes opaque and finds nothing.
    {"fogOfWarEnabled", [](const ViewUpCalls& c) { return UpCallText(c.fogOfWarEnabled()); }, "true"},
    {"visibleAtLevel1", [](const ViewUpCalls& c) { return UpCallText(c.visibleAtLevel1(kSob)); }, "false"},
    {"selectionCircle",
     [](const ViewUpCalls& c) {
       // Only the returned false enters the text. The contents of the circle are not compared, so
       // it needs no starting value.
       vector4 circle;
       return UpCallText(c.selectionCircle(kSob, circle));
     },
     "false"},
    {"meshAlpha", [](const ViewUpCalls& c) { return UpCallText(c.meshAlpha(nullptr)); }, UpCallText(1.0f)},
    {"subsystemShip", [](const ViewUpCalls& c) { return UpCallText(c.subsystemShip(kSob)); }, "null"},
    {"updateEngineTrails", done<ViewUpCalls>([](const ViewUpCalls& c) { c.updateEngineTrails(kSob, 1.0f, 0.1f); }),
     "done"},
    {"computeNlips",
     done<ViewUpCalls>([](const ViewUpCalls& c) { c.computeNlips(kSob, vr2test::AbsentObject<Camera>()); }), "done"},
    {"waypoints", [](const ViewUpCalls& c) { return UpCallText(c.waypoints()); }, "null"},
    {"localPlayer", [](const ViewUpCalls& c) { return UpCallText(c.localPlayer()); }, "null"},
    {"enableNavPointLight", done<ViewUpCalls>([](const ViewUpCalls& c) { c.enableNavPointLight(true); }), "done"},
    {"setMaxLightPriority", done<ViewUpCalls>([](const ViewUpCalls& c) { c.setMaxLightPriority(1); }), "done"},
    // No sensors view.
    {"sensorsEnabled", [](const ViewUpCalls& c) { return UpCallText(c.sensorsEnabled()); }, "false"},
    {"sensorsBlinkAlpha", [](const ViewUpCalls& c) { return UpCallText(c.sensorsBlinkAlpha()); }, UpCallText(1.0f)},
    // The ships' drawing takes the sensors' default dots, no highlight, no allies, no thrust,
    // level of detail 0 with both alphas 1, no shadows and no navigation lights.
    {"dotSettings",
     [](const ViewUpCalls& c) {
       // The presets differ from one another and from the usual neutral values of 0, so the
       // expected text can be recognised as the caller's own data: false, then 1 for the colour's
       // x, then 7 for the size. A slot that filled in a default dot here would no longer match
       // false/1/7.
       vector4 colour(1, 2, 3, 4);
       float size = 7.0f;
       return UpCallText(c.dotSettings(0, &colour, &size)) + "/" + UpCallText(colour.x) + "/" + UpCallText(size);
     },
     "false/" + UpCallText(1.0f) + "/" + UpCallText(7.0f)},
    {"highlightMaxAlpha", [](const ViewUpCalls& c) { return UpCallText(c.highlightMaxAlpha()); }, UpCallText(0.0f)},
    {"isAllied", [](const ViewUpCalls& c) { return UpCallText(c.isAllied(0, 1)); }, "false"},
    {"engineThrust", [](const ViewUpCalls& c) { return UpCallText(c.engineThrust(kSob)); }, UpCallText(0.0f)},
    {"autoLOD", [](const ViewUpCalls& c) { return UpCallText(uint32_t(c.autoLOD(kSob, 10.0f, 2))); }, "0"},
    {"renderAlphas",
     [](const ViewUpCalls& c) {
       // Both alphas start at 1 and 1/1 is expected, so a slot that writes nothing and a slot that
       // writes 1 to both pass alike. What the row excludes is any other alpha, such as a 0 that
       // would make the object vanish.
       float first = 1.0f, second = 1.0f;
       // The call returns nothing, so it stands as its own statement and the two alphas are read
       // once it has finished.
       c.renderAlphas(kSob, &first, &second);
       return UpCallText(first) + "/" + UpCallText(second);
     },
     UpCallText(1.0f) + "/" + UpCallText(1.0f)},
    {"shadowCount", [](const ViewUpCalls& c) { return UpCallText(c.shadowCount()); }, "0"},
    {"shadowColour", [](const ViewUpCalls& c) { return UpCallText(c.shadowColour().w); }, UpCallText(0.0f)},
    {"navLightsUpdate", done<ViewUpCalls>([](const ViewUpCalls& c) { c.navLightsUpdate(kSob, 0.1f); }), "done"},
    {"navLightsSetPower", done<ViewUpCalls>([](const ViewUpCalls& c) { c.navLightsSetPower(kSob, 0.5f); }), "done"},
    // Without a scar system objects take no scars.
    {"makeBattleScars", [](const ViewUpCalls& c) { return UpCallText(c.makeBattleScars(kSob, false)); }, "null"},
    // No sound system: nothing loads, plays or sounds.
    {"loadPatch", [](const ViewUpCalls& c) { return UpCallText(c.loadPatch("data:sound/sfx/x")); }, "-1"},
    {"releasePatch", done<ViewUpCalls>([](const ViewUpCalls& c) { c.releasePatch(3); }), "done"},
    {"patchIsSpeech", [](const ViewUpCalls& c) { return UpCallText(c.patchIsSpeech(3)); }, "false"},
    {"speechPlay", done<ViewUpCalls>([](const ViewUpCalls& c) { c.speechPlay(3); }), "done"},
    {"playPatch", [](const ViewUpCalls& c) { return std::to_string(c.playPatch(3, vector3::zero, false)); }, "-1"},
    {"channelIsLooping", [](const ViewUpCalls& c) { return UpCallText(c.channelIsLooping(4)); }, "false"},
    {"stopPatch", done<ViewUpCalls>([](const ViewUpCalls& c) { c.stopPatch(4, 0.0f); }), "done"},
    {"setPatchPosition", [](const ViewUpCalls& c) { return UpCallText(c.setPatchPosition(4, vector3::zero)); }, "false"},
    {"setNearestEntity", done<ViewUpCalls>([](const ViewUpCalls& c) { c.setNearestEntity(10.0f, true); }), "done"},
    {"addEmitter", [](const ViewUpCalls& c) { return UpCallText(c.addEmitter(3, vector3::zero)); }, "-1"},
    {"emitterIsValid", [](const ViewUpCalls& c) { return UpCallText(c.emitterIsValid(5)); }, "false"},
    {"emitterSetPosition", done<ViewUpCalls>([](const ViewUpCalls& c) { c.emitterSetPosition(5, vector3::zero); }),
     "done"},
    {"emitterMute", done<ViewUpCalls>([](const ViewUpCalls& c) { c.emitterMute(5, true); }), "done"},
    {"removeEmitter", done<ViewUpCalls>([](const ViewUpCalls& c) { c.removeEmitter(5, false); }), "done"},
};

using SceneSlot = vr2test::UpCallSlot<SceneFrameUpCalls>;
// Fixes the table type for the rows below, so that they need not repeat done<SceneFrameUpCalls>.
// The lambda must take a const SceneFrameUpCalls&, otherwise the conversion to std::function does
// not compile.
template <class F>
std::function<std::string(const SceneFrameUpCalls&)> scene(F f) {
  return done<SceneFrameUpCalls>(f);
}
// Slots wrapped in scene() return nothing, so their rows show that the call comes back at all when
// the slot is empty. The bare lambdas are for slots with an answer: 0 for the frame time and for
// executeLights, null for the switches and the two proxies, and false for the yes-or-no questions.
// The name sensorsEnabled also occurs in the view table; the two are separate slots, and each
// needs its own row.
const SceneSlot kSceneSlots[] = {
    {"frameTime", [](const SceneFrameUpCalls& c) { return UpCallText(c.frameTime()); }, UpCallText(0.0f)},
    {"switches", [](const SceneFrameUpCalls& c) { return UpCallText(c.switches()); }, "null"},
    {"updateFog", scene([](const SceneFrameUpCalls& c) { c.updateFog(0.1f); }), "done"},
    {"applyFog", scene([](const SceneFrameUpCalls& c) { c.applyFog(true); }), "done"},
    {"lightSetViewTransform", scene([](const SceneFrameUpCalls& c) { c.lightSetViewTransform(matrix4()); }), "done"},
    {"lightBegin", scene([](const SceneFrameUpCalls& c) { c.lightBegin(); }), "done"},
    {"lightEnd", scene([](const SceneFrameUpCalls& c) { c.lightEnd(); }), "done"},
    {"executeLights",
     [](const SceneFrameUpCalls& c) { return UpCallText(uint32_t(c.executeLights(15, 9, 6, vector3::zero))); }, "0"},
    {"directProxy", [](const SceneFrameUpCalls& c) { return UpCallText(c.directProxy()); }, "null"},
    {"batchProxy", [](const SceneFrameUpCalls& c) { return UpCallText(c.batchProxy()); }, "null"},
    {"renderTiming", scene([](const SceneFrameUpCalls& c) { c.renderTiming(true); }), "done"},
    {"cameraCommand", scene([](const SceneFrameUpCalls& c) { c.cameraCommand(0.1f); }), "done"},
    {"clearSquadronRectangles", scene([](const SceneFrameUpCalls& c) { c.clearSquadronRectangles(); }), "done"},
    {"mainUIRenderTimeUpdate", scene([](const SceneFrameUpCalls& c) { c.mainUIRenderTimeUpdate(0.1f); }), "done"},
    {"simVisUpdate", scene([](const SceneFrameUpCalls& c) { c.simVisUpdate(kCamera, 1.0f, 0.1f); }), "done"},
    {"renderBackground",
     scene([](const SceneFrameUpCalls& c) {
       // The camera is null and the three vectors are zero, so the empty slot must return without
       // needing a view to work from.
       c.renderBackground(kCamera, vector3::zero, vector3::zero, vector3::zero, 0.1f);
     }),
     "done"},
    {"updateNavLights", scene([](const SceneFrameUpCalls& c) { c.updateNavLights(0.1f); }), "done"},
    {"fxUpdate", scene([](const SceneFrameUpCalls& c) { c.fxUpdate(0.1f); }), "done"},
    {"fxDisplay", scene([](const SceneFrameUpCalls& c) { c.fxDisplay(kCamera, false); }), "done"},
    {"renderShips", scene([](const SceneFrameUpCalls& c) { c.renderShips(kCamera); }), "done"},
    {"renderBattleScars", scene([](const SceneFrameUpCalls& c) { c.renderBattleScars(kCamera); }), "done"},
    {"renderBattleScarsHS", scene([](const SceneFrameUpCalls& c) { c.renderBattleScarsHS(kCamera); }), "done"},
    {"avoidanceDebugRender", scene([](const SceneFrameUpCalls& c) { c.avoidanceDebugRender(); }), "done"},
    {"sensorsEnabled", [](const SceneFrameUpCalls& c) { return UpCallText(c.sensorsEnabled()); }, "false"},
    {"sensorsDrawOutlines", scene([](const SceneFrameUpCalls& c) { c.sensorsDrawOutlines(0.1f); }), "done"},
    {"shipSelected", [](const SceneFrameUpCalls& c) { return UpCallText(c.shipSelected(kSob)); }, "false"},
    {"waypointsVisible", [](const SceneFrameUpCalls& c) { return UpCallText(c.waypointsVisible()); }, "false"},
    {"drawNavLights",
     scene([](const SceneFrameUpCalls& c) { c.drawNavLights(kCamera, 0.1f, vr2test::AbsentObject<Selection>()); }),
     "done"},
    {"drawEngineTrails", scene([](const SceneFrameUpCalls& c) { c.drawEngineTrails(kCamera, 0.1f); }), "done"},
    {"renderAIPaths", scene([](const SceneFrameUpCalls& c) { c.renderAIPaths(1.0f, vector4()); }), "done"},
    {"renderLevelVolumes", scene([](const SceneFrameUpCalls& c) { c.renderLevelVolumes(); }), "done"},
    {"weaponFireRender",
     scene([](const SceneFrameUpCalls& c) {
       // A named matrix can bind to a const or a non-const reference, which a temporary such as
       // matrix4() cannot do for both. Its contents are not looked at after the call.
       matrix4 m;
       c.weaponFireRender(kSob, m);
     }),
     "done"},
    {"waypointRender",
     scene([](const SceneFrameUpCalls& c) {
       // As in the weaponFireRender row, the matrix is there only to complete the call, and
       // reaching the end of the lambda is the whole result.
       matrix4 m;
       c.waypointRender(kSob, m);
     }),
     "done"},
    {"nebulaAmbientOverride",
     [](const SceneFrameUpCalls& c) {
       // The row checks the returned false and not the colour. A caller that is told false has
       // been given no override, so it has to keep the ambient colour it already had.
       vector4 colour;
       return UpCallText(c.nebulaAmbientOverride(colour));
     },
     "false"},
    {"dustCloudAmbientOverride",
     [](const SceneFrameUpCalls& c) {
       // Same contract as the nebula row: the answer is the bool, and the colour argument only has
       // to exist.
       vector4 colour;
       return UpCallText(c.dustCloudAmbientOverride(colour));
     },
     "false"},
    {"updateJointTxfm", scene([](const SceneFrameUpCalls& c) { c.updateJointTxfm(kSob); }), "done"},
    {"renderObject",
     scene([](const SceneFrameUpCalls& c) { c.renderObject(kSob, kCamera, vr2test::AbsentObject<MeshRenderProxy>()); }),
     "done"},
};

using EffectsSlot = vr2test::UpCallSlot<EffectsUpCalls>;
// The counterpart of scene() for the effects table, used by the rows whose slot returns nothing.
template <class F>
std::function<std::string(const EffectsUpCalls&)> effects(F f) {
  return done<EffectsUpCalls>(f);
}
// Any non-zero handle will do. The create rows expect 0 from an unfilled slot, so 7 cannot be
// mistaken for the handle such a create returns, and the rows show that even a handle that looks
// real is accepted without a manager.
const EffectHandle kEffect = 7;
// In this table objectIsDead is the one row that expects true. With false, code that waits for an
// effect to end before letting go of it would wait forever, since no manager is there to finish
// it. The other questions answer false, the creates answer 0, and the lookup and the container
// answer null.
const EffectsSlot kEffectsSlots[] = {
    // No effect manager: nothing is created and every instance counts as ended.
    {"objectCreate", [](const EffectsUpCalls& c) { return UpCallText(c.objectCreate("spark", 2)); }, "0"},
    {"objectCreateFarMode", [](const EffectsUpCalls& c) { return UpCallText(c.objectCreateFarMode("spark", 2)); },
     "0"},
    {"objectStop", effects([](const EffectsUpCalls& c) { c.objectStop(kEffect); }), "done"},
    {"objectSetScale", effects([](const EffectsUpCalls& c) { c.objectSetScale(kEffect, 2.0f); }), "done"},
    {"objectSetTransform", effects([](const EffectsUpCalls& c) { c.objectSetTransform(kEffect, matrix4()); }), "done"},
    {"objectForceDynamicsUpdate", effects([](const EffectsUpCalls& c) { c.objectForceDynamicsUpdate(kEffect); }),
     "done"},
    {"objectDestroy", effects([](const EffectsUpCalls& c) { c.objectDestroy(kEffect); }), "done"},
    {"objectSetVisible", effects([](const EffectsUpCalls& c) { c.objectSetVisible(kEffect, true); }), "done"},
    {"objectIsDead", [](const EffectsUpCalls& c) { return UpCallText(c.objectIsDead(kEffect)); }, "true"},
    {"objectForceUpdate", effects([](const EffectsUpCalls& c) { c.objectForceUpdate(kEffect); }), "done"},
    {"objectGetColour",
     [](const EffectsUpCalls& c) {
       // The w component is preset to 4, and the expected text is false/4. The caller's own value
       // is what counts, so a slot that answered with a default colour, for example one with w at
       // 0 or 1, would fail the row.
       vector4 colour(1, 2, 3, 4);
       return UpCallText(c.objectGetColour(kEffect, colour)) + "/" + UpCallText(colour.w);
     },
     "false/" + UpCallText(4.0f)},
    {"objectSetLength", effects([](const EffectsUpCalls& c) { c.objectSetLength(kEffect, 2.0f); }), "done"},
    {"objectSetHeight", effects([](const EffectsUpCalls& c) { c.objectSetHeight(kEffect, 2.0f); }), "done"},
    {"objectSetOffset", effects([](const EffectsUpCalls& c) { c.objectSetOffset(kEffect, vector3::zero); }), "done"},
    {"objectSetVelocity", effects([](const EffectsUpCalls& c) { c.objectSetVelocity(kEffect, vector3::zero); }),
     "done"},
    {"objectGetTransform",
     [](const EffectsUpCalls& c) {
       // Only the returned false is compared. It tells the caller that there is no transform to
       // use, so the matrix must not be read as a result.
       matrix4 m;
       return UpCallText(c.objectGetTransform(kEffect, m));
     },
     "false"},
    {"objectGetOffset",
     [](const EffectsUpCalls& c) {
       // As with the transform, false means that no offset was delivered, and the vector stays out
       // of the comparison.
       vector3 v;
       return UpCallText(c.objectGetOffset(kEffect, v));
     },
     "false"},
    {"managerRunning", [](const EffectsUpCalls& c) { return UpCallText(c.managerRunning()); }, "false"},
    {"lodGetFX", [](const EffectsUpCalls& c) { return UpCallText(c.lodGetFX("spark", vector3::zero)); }, "null"},
    {"makeContainer",
     [](const EffectsUpCalls& c) { return UpCallText(static_cast<void*>(c.makeContainer(nullptr, nullptr, nullptr))); },
     "null"},
    {"lensFlareCreate", effects([](const EffectsUpCalls& c) { c.lensFlareCreate("flare", vector3::zero, true); }),
     "done"},
};

// An unfilled slot answers its neutral value and says so once, naming itself.
TEST(ViewUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  // The table's name goes along with its rows because slot names are not unique across tables:
  // sensorsEnabled is found in both this array and the next one. A slot renamed in its table needs
  // the same change in its row's string, which the compiler does not check.
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("ViewUpCalls", kViewSlots);
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("SceneFrameUpCalls", kSceneSlots);
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("EffectsUpCalls", kEffectsSlots);
}

}  // namespace
