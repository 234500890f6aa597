-- The lines spoken as subtitles in this game, each beside its speaker's portrait.

SpeechRecall =
{
  size = {150, 120, 500, 300},
  stylesheet = "Voidreach",

  [1] = { type = "ListBox", name = "listSpeech", position = {0, 0}, size = {500, 300}, hugBottom = 1,
          backgroundColor = {0, 0, 0, 160} },
  [2] = { type = "ListBoxItem", name = "listItem", visible = 0, position = {0, 0}, size = {500, 36},
    [1] = { type = "Frame", name = "icon", position = {2, 2}, size = {32, 32} },
    [2] = { type = "TextLabel", name = "text", position = {40, 0}, size = {456, 36}, wrapping = 1,
            Text = { textStyle = "FEListBoxItem" } },
  },
}
