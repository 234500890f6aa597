#pragma once
// How the font system and 2-D drawing are reached: the render core starts and stops them and
// makes the font system through its up-calls, and the application reaches them through its
// named calls ("FontSystem::setResolution", "FontSystem::setFontNameMap",
// "FontSystem::loadBitmapFont", "Draw::begin2D", "Draw::end2D", and those of debug drawing:
// "DebugRender::Register", "DebugRender::Unregister", "GameInit::clearDebugRenderQueue").

struct RenderUpCalls;

/// Fills the font system's start, stop and maker and the release of 2-D drawing.
void textFillUpCalls(RenderUpCalls& calls);
/// Fills them into the table in force (its other slots stay).
void textRegisterUpCalls();
/// Installs the named calls; the program's composition root calls it once.
void textInstallAppCalls();
