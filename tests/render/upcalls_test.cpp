/*
 * Checks what RenderUpCalls answers while its slots are unfilled. A table pairs each slot's name
 * with a lambda that calls it and turns the answer into text, and with the text expected. One test
 * hands the whole table to a shared helper, which makes the calls and compares answers and traces.
 */
#include "render/upcalls.h"

#include <gtest/gtest.h>

#include <string>

#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<RenderUpCalls>;
using vr2test::UpCallText;

// A slot that returns nothing has no value to turn into text, so its call is wrapped to give
// "done" when it comes back.
template <class F>
std::function<std::string(const RenderUpCalls&)> done(F f) {
  return vr2test::UpCallDone<RenderUpCalls>(f);
}

// The name in a row must match the slot its lambda calls, since the trace is expected to name that
// slot. The neutral value is true for font startup and shutdown, and null for slots that return an
// object.
const Slot kSlots[] = {
    {"fontStartup", [](const RenderUpCalls& c) { return UpCallText(c.fontStartup()); }, "true"},
    {"fontShutdown", [](const RenderUpCalls& c) { return UpCallText(c.fontShutdown()); }, "true"},
    {"releaseDraw", done([](const RenderUpCalls& c) { c.releaseDraw(); }), "done"},
    {"clearMaterialModifiers", done([](const RenderUpCalls& c) { c.clearMaterialModifiers(); }), "done"},
    {"clearGeometryModifiers", done([](const RenderUpCalls& c) { c.clearGeometryModifiers(); }), "done"},
    {"makeMeshInstance", [](const RenderUpCalls& c) { return UpCallText(c.makeMeshInstance()); }, "null"},
    {"makeBasicMesh", [](const RenderUpCalls& c) { return UpCallText(c.makeBasicMesh()); }, "null"},
    {"makeSimpleMesh", [](const RenderUpCalls& c) { return UpCallText(c.makeSimpleMesh()); }, "null"},
    {"makeFontSystem", [](const RenderUpCalls& c) { return UpCallText(c.makeFontSystem()); }, "null"},
    {"makeVertexArray", [](const RenderUpCalls& c) { return UpCallText(c.makeVertexArray()); }, "null"},
    {"makeMultiMesh", [](const RenderUpCalls& c) { return UpCallText(c.makeMultiMesh()); }, "null"},
    {"makeVaryMesh", [](const RenderUpCalls& c) { return UpCallText(c.makeVaryMesh()); }, "null"},
    {"makeParentMesh", [](const RenderUpCalls& c) { return UpCallText(c.makeParentMesh()); }, "null"},
    {"makeMaterial", [](const RenderUpCalls& c) { return UpCallText(c.makeMaterial()); }, "null"},
    {"whiteTexture", [](const RenderUpCalls& c) { return UpCallText(c.whiteTexture()); }, "null"},
};

// An unfilled slot answers its neutral value and says so once, naming itself.
TEST(RenderUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("RenderUpCalls", kSlots);
}

}  // namespace
