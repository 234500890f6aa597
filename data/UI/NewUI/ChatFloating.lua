-- The recent chat lines over the game while the chat screen is closed; each line stays ten
-- seconds of game time. It takes no input.

ChatFloating =
{
  size = {150, 340, 500, 150},
  clickThrough = 1,

  [1] = { type = "ListBox", name = "listChat", position = {0, 0}, size = {500, 150}, hugBottom = 1, maxItems = 10 },
  [2] = { type = "ListBoxItem", name = "listItem", visible = 0, position = {0, 0}, size = {500, 14},
    [1] = { type = "TextLabel", name = "text", position = {2, 0}, size = {496, 14} },
  },
}
