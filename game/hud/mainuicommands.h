#pragma once
// The handlers of the command interface's commands (MainUI::uiCommand runs them through
// g_commandCallbacks once a command passes its enable test). Each reads the command's two
// arguments from the core: commandArg1 (a key binding's argument, or a target's id, a group
// number, a special-attack number or a flag from a script) and commandArg2 (not 0: an explicit
// target was given, its id in commandArg1). For the modifier keys commandArg1 0 means the key
// went down. Main thread, render clock.

class MainUIImpl;

namespace muiCmd {
void CancelCommand(MainUIImpl* impl);
void WaypointCommand(MainUIImpl* impl);
void WaypointModeCommand(MainUIImpl* impl);
void DeleteCommand(MainUIImpl* impl);
void FocusCommand(MainUIImpl* impl);
void NextFocusCommand(MainUIImpl* impl);
void PreviousFocusCommand(MainUIImpl* impl);
void AttackCommand(MainUIImpl* impl);
void MoveCommand(MainUIImpl* impl);
void StopCommand(MainUIImpl* impl);
void CreateGroupCommand(MainUIImpl* impl);
void SelectGroupCommand(MainUIImpl* impl);
/// Takes its selection from MainUI::setSelection; refused with a trace when it arrives from a
/// key binding or a script, which can only give it a number.
void SetSelectionCommand(MainUIImpl* impl);
void DockCommand(MainUIImpl* impl);
void GuardCommand(MainUIImpl* impl);
void ParadeCommand(MainUIImpl* impl);
void HarvestCommand(MainUIImpl* impl);
void ShiftModifierCommand(MainUIImpl* impl);
void ControlModifierCommand(MainUIImpl* impl);
void FocusModifierCommand(MainUIImpl* impl);
void ZoomCommand(MainUIImpl* impl);
void SensorsManagerToggle(MainUIImpl* impl);
void OrderFeedbackCommand(MainUIImpl* impl);
void SelectAllVisibleCommand(MainUIImpl* impl);
void FocusHomeCommand(MainUIImpl* impl);
void HyperspaceCommand(MainUIImpl* impl);
void RepairCommand(MainUIImpl* impl);
void SpecialAttackCommand(MainUIImpl* impl);
void SetRallyPoint(MainUIImpl* impl);
void RallyObjectCommand(MainUIImpl* impl);
void RetireCommand(MainUIImpl* impl);
void DropMinesCommand(MainUIImpl* impl);
void MoveAttackCommand(MainUIImpl* impl);
void MilitaryCommand(MainUIImpl* impl);
void DefenseFieldCommand(MainUIImpl* impl);
void CloakCommand(MainUIImpl* impl);
void CaptureCommand(MainUIImpl* impl);
void SensorPingCommand(MainUIImpl* impl);
void DeployMinesCommand(MainUIImpl* impl);
void ScuttleCommand(MainUIImpl* impl);
void TempWaypointCommand(MainUIImpl* impl);
/// Ends a temporary waypoint path: its move is issued, the path cancelled and the disc put
/// away; with toSelection the state returns to SELECTION and the mode to normal.
void EndTempWaypointCommand(MainUIImpl* impl, bool toSelection);
}  // namespace muiCmd

/// The screens Escape closes when nothing else is left to cancel, in the order looked for.
extern const char* const g_hideScreens[12];
