-- The screens of the interface, in three maps: the front end's, the game's and the loading
-- screen's. Each entry names its description file; "activated" screens appear as soon as the
-- map is activated, the others when something asks for them. "type" is "UIScreen" unless given.

FrontEndScreens =
{
  { name = "Background",       filename = "data:UI\\NewUI\\Background.lua" },
  { name = "NewMainMenu",      filename = "data:UI\\NewUI\\NewMainMenu.lua" },
  { name = "NewProfile",       filename = "data:UI\\NewUI\\NewProfile.lua" },
  { name = "Profile",          filename = "data:UI\\NewUI\\Profile.lua" },
  { name = "Options",          filename = "data:UI\\NewUI\\Options.lua" },
  { name = "SkirmishSetup",    filename = "data:UI\\NewUI\\SkirmishSetup.lua" },
  { name = "LoadGame",         filename = "data:UI\\NewUI\\LoadGame.lua" },
  { name = "Stats",            filename = "data:UI\\NewUI\\Stats.lua" },
  { name = "DirectConnection", filename = "data:UI\\NewUI\\DirectConnection.lua" },
  { name = "IPConnect",        filename = "data:UI\\NewUI\\IPConnect.lua" },
  { name = "ErrorMessage",     filename = "data:UI\\NewUI\\ErrorMessage.lua" },
  { name = "Animatic",         filename = "data:UI\\NewUI\\Animatic.lua", type = "MovieScreen" },
}

GameScreens =
{
  { name = "NewTaskbar",          filename = "data:UI\\NewUI\\Taskbar.lua", activated = 1, type = "NewTaskbar" },
  { name = "ResourceMenu",        filename = "data:UI\\NewUI\\ResourceMenu.lua", activated = 1 },
  { name = "BuildMenu",           filename = "data:UI\\NewUI\\BuildMenu.lua" },
  { name = "ResearchMenu",        filename = "data:UI\\NewUI\\ResearchMenu.lua" },
  { name = "ObjectivesList",      filename = "data:UI\\NewUI\\ObjectivesList.lua" },
  { name = "GameMenu",            filename = "data:UI\\NewUI\\GameMenu.lua" },
  { name = "NotForPublicDisplay", filename = "data:UI\\NewUI\\NotForPublicDisplay.lua" },
  { name = "ErrorMessage",        filename = "data:UI\\NewUI\\ErrorMessage.lua" },
  { name = "BuildQueueMenu",      filename = "data:UI\\NewUI\\BuildQueueMenu.lua", type = "BuildQueueMenu" },
  { name = "ChatScreen",          filename = "data:UI\\NewUI\\ChatScreen.lua", type = "ChatScreen" },
  { name = "ChatFloating",        filename = "data:UI\\NewUI\\ChatFloating.lua", activated = 1 },
  { name = "SubtitleScreen",      filename = "data:UI\\NewUI\\SubtitleScreen.lua", type = "SubtitleScreen" },
  { name = "SpeechRecall",        filename = "data:UI\\NewUI\\SpeechRecall.lua", type = "SpeechRecall" },
}

TransientScreens =
{
  { name = "LoadingScreen", filename = "data:UI\\NewUI\\LoadingScreen.lua", activated = 1 },
}

-- The style sheets, each naming its file; the sheet's file holds a global table of the same name.
StyleSheets =
{
  Voidreach = { filename = "data:UI\\NewUI\\Styles\\Voidreach.lua" },
}
