-- Tuning of the user interface; the interface reads these globals when it starts.
UI_DoubleClickTime = 0.3
UI_TooltipDelay = 0.6
UI_ScrollSpeed = 1.0
