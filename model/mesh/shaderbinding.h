#pragma once
// Where the meshes find their render states (compound state blocks) by name. By default the
// state-block manager's findCompoundStateBlock answers; a finder set here replaces it (tools
// and tests that build their states in memory). The override block is the manager's.
// Main thread only.

#include "render/stateblock.h"

/// One object's binding to a render state.
using ShaderBinding = CompoundStateBlockInstance;

/// A finder of compound blocks by name; null for a name without one.
using ShaderBlockFinder = CompoundStateBlock* (*)(const char* name);
/// Replaces the state-block manager as the finder (null: the manager again).
void setShaderBlockFinder(ShaderBlockFinder finder);
/// The block of that name, or null (also without a manager).
CompoundStateBlock* findShaderBlock(const char* name);
/// The manager's override block, or null.
CompoundStateBlock* getOverrideShaderBlock();
/// The manager's key of a variable name (case ignored); 0 without a manager.
uint32_t shaderVariableKey(const char* name);
