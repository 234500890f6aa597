#pragma once
// The screens' entries of the application (the screen manager's life and the front end's screen
// calls) and the calls the layers below make into the screen manager.

#include "app/screenmap.h"
#include "ui/screens/screenmanager.h"

struct WorldUpCalls;

/// The application's screen map as the manager's list.
UI::UIScreenInfoList ScreenInfoListFromMap(const ScreenMap& map);

void screensInstall();
/// The world's save and load unload the screens and bring them back.
void screensFillWorldUpCalls(WorldUpCalls& world);
