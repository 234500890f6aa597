#pragma once
// The model layer's meshes (simple meshes too), instances, materials and vertex arrays as the
// render core's factory (Constructor) makes them: meshFillUpCalls fills their makers and the
// clearing of the material and geometry modifiers into a table of render up-calls;
// meshRegisterMakers fills them into the table in force (the other slots stay), for programs
// and tests that set no table of their own.

struct RenderUpCalls;

void meshFillUpCalls(RenderUpCalls& calls);
void meshRegisterMakers();
