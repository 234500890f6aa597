#pragma once
// Start-up rows "ArchiveManager" and "Data path": find the data tree, mount its folders and
// archives under the file-path aliases every other part opens files through, choose the
// locale and add the mod archives named on the command line.
//
// Aliases, sources and priorities: "log", "screen", "cache", "stats", "sync", "patch",
// "gamerules" and "bin" ("hd", 100, read-write folders beside the working folder); "builtin"
// (0); "data" ("Raw HD Data", 99, or 1000 with "overrideBigFile"); the main archive
// "Voidreach2.big" (100); "locale" ("Localizer Data", 101); the locale archive (50);
// "persistpath" ("Persistent Data", 200, only with "persist"); mod archives (101 upwards).
//
// Failures: no data tree fails "Data path"; a missing archive leaves a trace and start-up goes
// on; a locale with neither its folder nor its archive fails the row, and so does a mod list
// that cannot be opened (with the reason). "bin:region.lua" is outside input: it runs in a
// fresh state without io, and a script error or a locale of the wrong type or form only falls
// back to "English" with a trace. Main thread only.

#include <cstdint>
#include <functional>

/// Longest locale name kept, terminator included.
inline constexpr int APP_LOCALE_SIZE = 1024;

namespace AppInitNS {

/// Row 5: starts the archive manager; true.
bool SetupArchiveManager();
/// Row 5 shut-down: releases every archive; true.
bool ShutdownArchiveManager();
/// Row 6: finds the data tree and mounts it; false when there is none or mounting failed.
bool SetupDataPath();
/// Row 6 shut-down: removes every alias; true.
bool CleanupFilePath();

/// The data folder into out (capacity bytes): the option "datapath", else the folder "data"
/// holding "Voidreach2.big", else one holding "Custos.txt", searched from the program's folder
/// upward, else "<VR2_Root>\data". False when none was found or it does not fit.
bool FindTheDataTree(char* out, unsigned long capacity);

/// Whether the folder (slashes) holds an entry named marker, compared exactly.
using DataTreeProbe = std::function<bool(const char* folder, const char* marker)>;
/// "<start>/<folder>" for start and each of its parents (cut at the last "/") whose folder
/// holds marker; null when none does. The text lives until the next call.
const char* FindDirectoryInOrBelowCWD(const char* folder, const char* marker, const char* start,
                                      const DataTreeProbe& probe);
/// The probe on disk: lists the folder (backslashes read as slashes).
bool FolderHoldsEntry(const char* folder, const char* marker);
/// The same from the program's folder, listing folders on disk.
const char* FindDirectoryInOrBelowCWD(const char* folder, const char* marker);

/// Mounts the aliases over dataFolder; false when a required alias could not be mounted.
bool SetupFilePath(const char* dataFolder);
/// The locale into out (APP_LOCALE_SIZE bytes): "locale" of "bin:region.lua", overridden by the
/// option "locale", else "English". A name that is no plain folder name is refused.
void ChooseLocale(char* out);
/// Loads the archive name from the data folder (else as named) and maps it at priority; its
/// archive id, or 0 with the trace "Failed to Load Archive '%s'".
uint32_t AddArchive(const char* name, int32_t priority);
/// Mounts every line of the mod-listing file token ("@file") from priority on; the next free
/// priority, or -1 (with the failure reason given) when the file cannot be opened.
int32_t AddListOfArchives(const char* token, int32_t priority);

}  // namespace AppInitNS
