#pragma once
// Puts the region tree behind the application's named calls: the start-up row "Region", the
// frame work of the tasks "RegUpdate" and "RegDraw", the predraw and postdraw functions the
// game renderer sets, the accelerators of the key bindings and the mouse button reports of
// the system input. Every program that runs the interface calls it once, before it starts.
void regionInstall();
