-- The chat screen: the received lines, the input (type "/" and a name to address one player)
-- and the destination buttons. The four format ids name the localised line formats:
-- %1% the speaker, %2% the text (a whisper echo: %2% the addressee, %3% the text).

ChatScreen =
{
  size = {150, 340, 500, 200},
  stylesheet = "Voidreach",
  callUpdateWhenInactive = 1,
  sayFormatID = 2840,
  whisperFormatID = 2841,
  whisperEchoFormatID = 2842,
  whisperTeamEchoFormatID = 2843,

  [1] = { type = "ListBox", name = "listChat", position = {0, 0}, size = {500, 150}, hugBottom = 1, maxItems = 100,
          backgroundColor = {0, 0, 0, 160} },
  [2] = { type = "ListBoxItem", name = "listItem", visible = 0, position = {0, 0}, size = {500, 14},
    [1] = { type = "TextLabel", name = "text", position = {2, 0}, size = {496, 14} },
  },
  [3] = { type = "DestinationTextInput", name = "chatInput", position = {0, 154}, size = {500, 16}, maxTextLength = 200,
          backgroundColor = {10, 10, 10, 220} },
  [4] = { type = "Frame", name = "destinations", position = {0, 176}, size = {500, 20},
    [1] = { type = "RadioButton", name = "player1", position = {0, 0}, size = {68, 18} },
    [2] = { type = "RadioButton", name = "player2", position = {72, 0}, size = {68, 18} },
    [3] = { type = "RadioButton", name = "player3", position = {144, 0}, size = {68, 18} },
    [4] = { type = "RadioButton", name = "player4", position = {216, 0}, size = {68, 18} },
    [5] = { type = "RadioButton", name = "player5", position = {288, 0}, size = {68, 18} },
    [6] = { type = "RadioButton", name = "teambutton", position = {360, 0}, size = {68, 18}, text = "$2845" },
    [7] = { type = "RadioButton", name = "allbutton", position = {432, 0}, size = {68, 18}, text = "$2846" },
  },
}
