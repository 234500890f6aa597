#pragma once
// Stand-ins of the interface the front end drives, until the interface exists: screens that
// record and trace what is loaded, activated and shown, and an animatic that ends at once.
// The composition root installs them; tests read the record. Main thread only.

#include <string>
#include <vector>

/// Installs the stand-ins as the screen, error box, animatic, music and loading-screen calls,
/// and as the profile screens' choice of the current profile (the first one found).
void FrontEndInstallStandIns();
/// What the stand-ins were asked, one line each ("activate Background", "animatic <file>",
/// "error <style> <identifier>: <text>" ...), oldest first.
const std::vector<std::string>& FrontEndStandInLog();
void FrontEndStandInClear();
