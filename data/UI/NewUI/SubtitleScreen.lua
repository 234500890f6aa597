-- The subtitle screen: the text labels and speaker icons that data:UI\subtitle.lua names for
-- its regions. Every element starts hidden; the subtitles show what they need and close the
-- screen once nothing is shown. It takes no input. A speech too long for its label scrolls.

SubtitleScreen =
{
  size = {0, 0, 800, 600},
  clickThrough = 1,

  [1]  = { type = "TextLabel", name = "lblTitle", visible = 0, position = {100, 60}, size = {600, 30}, wrapping = 1,
           Text = { textStyle = "TitleText" } },
  [2]  = { type = "TextLabel", name = "lblSpeech", visible = 0, position = {176, 440}, size = {520, 60}, wrapping = 1,
           Text = { textStyle = "FEListBoxItem" } },
  [3]  = { type = "Frame", name = "imgSpeaker", visible = 0, position = {104, 440}, size = {64, 64} },
  [4]  = { type = "TextLabel", name = "lblSpeechNarrow", visible = 0, position = {176, 440}, size = {340, 90}, wrapping = 1,
           Text = { textStyle = "FEListBoxItem" } },
  [5]  = { type = "TextLabel", name = "lblChatter", visible = 0, position = {76, 100}, size = {360, 45}, wrapping = 1,
           Text = { textStyle = "FEListBoxItem" } },
  [6]  = { type = "Frame", name = "imgChatter", visible = 0, position = {20, 100}, size = {48, 48} },
  [7]  = { type = "TextLabel", name = "lblLocation", visible = 0, position = {100, 380}, size = {600, 40}, wrapping = 1,
           Text = { textStyle = "TitleText" } },
  [8]  = { type = "TextLabel", name = "lblCounter", visible = 0, position = {650, 60}, size = {130, 20},
           Text = { textStyle = "PlainText" } },
  [9]  = { type = "TextLabel", name = "lblMessage", visible = 0, position = {100, 340}, size = {600, 30}, wrapping = 1,
           Text = { textStyle = "PlainText", hAlign = "Center" } },
  [10] = { type = "TextLabel", name = "lblHint", visible = 0, position = {100, 520}, size = {600, 30}, wrapping = 1,
           Text = { textStyle = "DimText", hAlign = "Center" } },
}
