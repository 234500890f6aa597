-- The game's key bindings. Each entry: [1] unique id, [2] bind id or action name, [3] key
-- event, [4] argument, [5] display name (a text id), [6] the keys, the last one firing.
-- Profiles save changes by the unique id, so ids are never reused.
keys =
{
  { [1] = 1, [2] = eCancel, [3] = INKE_KeyDown, [4] = 0, [5] = "$1300", [6] = { ESCKEY } },
  { [1] = 2, [2] = eCancelOrders, [3] = INKE_KeyDown, [4] = 0, [5] = "$1301", [6] = { SKEY } },
  { [1] = 3, [2] = eFocus, [3] = INKE_KeyDown, [4] = 0, [5] = "$1302", [6] = { FKEY } },
  { [1] = 4, [2] = eNextFocus, [3] = INKE_KeyDown, [4] = 0, [5] = "$1303", [6] = { RBRACK } },
  { [1] = 5, [2] = ePreviousFocus, [3] = INKE_KeyDown, [4] = 0, [5] = "$1304", [6] = { LBRACK } },
  { [1] = 6, [2] = eFocusHome, [3] = INKE_KeyDown, [4] = 0, [5] = "$1305", [6] = { HOMEKEY } },
  { [1] = 7, [2] = eMove, [3] = INKE_KeyDown, [4] = 0, [5] = "$1306", [6] = { MKEY } },
  { [1] = 8, [2] = eMoveAttack, [3] = INKE_KeyDown, [4] = 0, [5] = "$1307", [6] = { CONTROLKEY, AKEY } },
  { [1] = 9, [2] = eGuard, [3] = INKE_KeyDown, [4] = 0, [5] = "$1308", [6] = { GKEY } },
  { [1] = 10, [2] = eDock, [3] = INKE_KeyDown, [4] = 0, [5] = "$1309", [6] = { DKEY } },
  { [1] = 11, [2] = eHarvest, [3] = INKE_KeyDown, [4] = 0, [5] = "$1310", [6] = { HKEY } },
  { [1] = 12, [2] = eRepair, [3] = INKE_KeyDown, [4] = 0, [5] = "$1311", [6] = { RKEY } },
  { [1] = 13, [2] = eRetire, [3] = INKE_KeyDown, [4] = 0, [5] = "$1312", [6] = { SHIFTKEY, RKEY } },
  { [1] = 14, [2] = eScuttle, [3] = INKE_KeyDown, [4] = 0, [5] = "$1313", [6] = { SHIFTKEY, CONTROLKEY, DELETEKEY } },
  { [1] = 15, [2] = eHyperspace, [3] = INKE_KeyDown, [4] = 0, [5] = "$1314", [6] = { JKEY } },
  { [1] = 16, [2] = eSensorPing, [3] = INKE_KeyDown, [4] = 0, [5] = "$1315", [6] = { SHIFTKEY, PKEY } },
  { [1] = 17, [2] = eSpecialAttack, [3] = INKE_KeyDown, [4] = 0, [5] = "$1316", [6] = { ZKEY } },
  { [1] = 18, [2] = eWaypointMode, [3] = INKE_KeyDown, [4] = 0, [5] = "$1317", [6] = { SHIFTKEY, WKEY } },
  { [1] = 19, [2] = eSelectAllVisible, [3] = INKE_KeyDown, [4] = 0, [5] = "$1318", [6] = { CONTROLKEY, EKEY } },
  { [1] = 20, [2] = eTacticalOverlay, [3] = INKE_KeyDown, [4] = 0, [5] = "$1319", [6] = { CAPSLOCKKEY } },
  { [1] = 21, [2] = eSensorsManager, [3] = INKE_KeyDown, [4] = 0, [5] = "$1320", [6] = { SPACEKEY } },
  { [1] = 22, [2] = eBuildManager, [3] = INKE_KeyDown, [4] = 0, [5] = "$1321", [6] = { BKEY } },
  { [1] = 23, [2] = eResearchManager, [3] = INKE_KeyDown, [4] = 0, [5] = "$1322", [6] = { VKEY } },
  { [1] = 24, [2] = eLaunchManager, [3] = INKE_KeyDown, [4] = 0, [5] = "$1323", [6] = { LKEY } },
  { [1] = 25, [2] = eNextTactic, [3] = INKE_KeyDown, [4] = 0, [5] = "$1324", [6] = { CONTROLKEY, GREATERTHAN } },
  { [1] = 26, [2] = ePreviousTactic, [3] = INKE_KeyDown, [4] = 0, [5] = "$1325", [6] = { CONTROLKEY, COMMA } },
  { [1] = 27, [2] = ePause, [3] = INKE_KeyDown, [4] = 0, [5] = "$1326", [6] = { PAUSEKEY } },
  { [1] = 28, [2] = eChat, [3] = INKE_KeyDown, [4] = 0, [5] = "$1327", [6] = { ENTERKEY } },
  { [1] = 29, [2] = eQuickSave, [3] = INKE_KeyDown, [4] = 0, [5] = "$1328", [6] = { CONTROLKEY, SHIFTKEY, SKEY } },
  { [1] = 30, [2] = eQuickLoad, [3] = INKE_KeyDown, [4] = 0, [5] = "$1329", [6] = { CONTROLKEY, SHIFTKEY, LKEY } },
  { [1] = 31, [2] = eScreenShot, [3] = INKE_KeyDown, [4] = 0, [5] = "$1330", [6] = { F12KEY } },
  { [1] = 32, [2] = eMenu, [3] = INKE_KeyDown, [4] = 0, [5] = "$1331", [6] = { F10KEY } },
  { [1] = 33, [2] = eSubtitleOk, [3] = INKE_KeyDown, [4] = 0, [5] = "$1332", [6] = { TILDEKEY } },
  { [1] = 34, [2] = eCancelGroup, [3] = INKE_KeyDown, [4] = 0, [5] = "$1333", [6] = { CONTROLKEY, ZEROKEY } },
  { [1] = 35, [2] = eSelectGroup, [3] = INKE_KeyDown, [4] = 1, [5] = "$1334", [6] = { ONEKEY } },
  { [1] = 36, [2] = eSelectGroup, [3] = INKE_KeyDown, [4] = 2, [5] = "$1341", [6] = { TWOKEY } },
  { [1] = 37, [2] = eSelectGroup, [3] = INKE_KeyDown, [4] = 3, [5] = "$1342", [6] = { THREEKEY } },
  { [1] = 38, [2] = eGroup, [3] = INKE_KeyDown, [4] = 1, [5] = "$1335", [6] = { CONTROLKEY, ONEKEY } },
  { [1] = 39, [2] = eGroup, [3] = INKE_KeyDown, [4] = 2, [5] = "$1343", [6] = { CONTROLKEY, TWOKEY } },
  { [1] = 40, [2] = eGroup, [3] = INKE_KeyDown, [4] = 3, [5] = "$1344", [6] = { CONTROLKEY, THREEKEY } },
  { [1] = 41, [2] = eZoom, [3] = INKE_KeyDown, [4] = 0, [5] = "$1336", [6] = { MMOUSE_BUTTON } },
  { [1] = 42, [2] = eHUD, [3] = INKE_KeyDown, [4] = 0, [5] = "$1337", [6] = { CONTROLKEY, HKEY } },
}

-- The front end's bindings: named actions of the screens.
fekeys =
{
  { [1] = 1001, [2] = "back", [3] = INKE_KeyDown, [5] = "$1338", [6] = { ESCKEY } },
  { [1] = 1002, [2] = "accept", [3] = INKE_KeyDown, [5] = "$1339", [6] = { ENTERKEY } },
  { [1] = 1003, [2] = "nextfield", [3] = INKE_KeyDown, [5] = "$1340", [6] = { TABKEY } },
  { [1] = 1004, [2] = "screenshot", [3] = INKE_KeyDown, [5] = "$1330", [6] = { F12KEY } },
}
