-- The interface's sounds by name: each global table is one sound and "filename" names its patch
-- in the sound tree. Screens, elements and the game's keys play them by these names.

-- The main game screen's keys.
SFX_ATIToggle         = { filename = "data:Sound/SFX/UI/click" }
SFX_BuildMenuONOFF    = { filename = "data:Sound/SFX/UI/confirm" }
SFX_LaunchMenuONOFF   = { filename = "data:Sound/SFX/UI/confirm" }
SFX_ResearchMenuONOFF = { filename = "data:Sound/SFX/UI/confirm" }

-- Elements and screens: the mouse entering, clicks, presses and the screens' show and hide.
SFX_ButtonEnter       = { filename = "data:Sound/SFX/UI/click" }
SFX_ButtonClick       = { filename = "data:Sound/SFX/UI/click" }
SFX_ButtonDown        = { filename = "data:Sound/SFX/UI/click" }
SFX_ButtonUp          = { filename = "data:Sound/SFX/UI/confirm" }
SFX_ScreenShow        = { filename = "data:Sound/SFX/UI/confirm" }
SFX_ScreenHide        = { filename = "data:Sound/SFX/UI/click" }
SFX_TextAccept        = { filename = "data:Sound/SFX/UI/confirm" }
SFX_TextCancel        = { filename = "data:Sound/SFX/UI/click" }
SFX_ListDrop          = { filename = "data:Sound/SFX/UI/click" }
SFX_ScrollPage        = { filename = "data:Sound/SFX/UI/click" }
