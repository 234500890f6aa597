/*
 * Keeps one program-wide table of slots for each of four areas. A setter replaces the whole table,
 * including slots the new one leaves unfilled, and getters return a reference to the live table.
 */
#include "game/view/upcalls.h"

namespace {
ViewUpCalls s_view;
SceneFrameUpCalls s_scene;
EffectsUpCalls s_effects;
RenderInfoUpCalls s_renderInfo;
}  // namespace

void setViewUpCalls(const ViewUpCalls& calls) { s_view = calls; }
const ViewUpCalls& viewUpCalls() { return s_view; }
void setSceneFrameUpCalls(const SceneFrameUpCalls& calls) { s_scene = calls; }
const SceneFrameUpCalls& sceneFrameUpCalls() { return s_scene; }
void setEffectsUpCalls(const EffectsUpCalls& calls) { s_effects = calls; }
const EffectsUpCalls& effectsUpCalls() { return s_effects; }
void setRenderInfoUpCalls(const RenderInfoUpCalls& calls) { s_renderInfo = calls; }
const RenderInfoUpCalls& renderInfoUpCalls() { return s_renderInfo; }
