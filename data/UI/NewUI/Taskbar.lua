-- The taskbar: the strip along the bottom of the game screen. Its menu buttons open the other
-- in-game screens (their clicks are bound here); "btnHide1" lowers the strip to "minimizedPos"
-- and "btnHide2" raises it again; "blackBg" darkens it under the wide-screen bars.

NewTaskbar =
{
  size = {0, 552, 800, 48},
  stylesheet = "Voidreach",
  minimizedPos = {0, 586},

  [1] = { type = "Frame", name = "blackBg", position = {0, 0}, size = {800, 48}, backgroundColor = {0, 0, 0, 0} },
  [2] = { type = "Frame", name = "strip", position = {0, 0}, size = {800, 48},
          backgroundColor = {12, 18, 32, 220}, borderColor = {90, 140, 200, 255}, borderWidth = 1 },
  [3] = { type = "TextButton", name = "btnBuildQueue", position = {560, 8}, size = {110, 30}, text = "Build queue",
          backgroundColor = {40, 110, 60, 255}, overColor = {60, 150, 80, 255}, pressedColor = {90, 190, 110, 255},
          textColor = {230, 240, 230, 255},
          onMouseClicked = "UI_ToggleScreen(\"BuildQueueMenu\", 0)" },
  [4] = { type = "TextButton", name = "btnChat", position = {440, 8}, size = {110, 30}, text = "Chat",
          backgroundColor = {40, 60, 110, 255}, overColor = {60, 80, 150, 255}, pressedColor = {90, 110, 190, 255},
          flashColor = {220, 200, 60, 255}, textColor = {230, 230, 240, 255},
          onMouseClicked = "UI_ToggleScreen(\"ChatScreen\", 0)" },
  [5] = { type = "Button", name = "btnHide1", position = {780, 4}, size = {16, 12},
          backgroundColor = {90, 140, 200, 255}, overColor = {130, 180, 240, 255} },
  [6] = { type = "Button", name = "btnHide2", position = {780, 4}, size = {16, 12}, visible = 0,
          backgroundColor = {90, 140, 200, 255}, overColor = {130, 180, 240, 255} },
}
