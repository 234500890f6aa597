-- One panel with an element of every widget type in the looks of the style sheet, for uiview.

WidgetDemo =
{
  size = {100, 60, 600, 480},
  stylesheet = "Voidreach",

  [1] = { type = "Frame", name = "panel", style = "Panel", position = {0, 0}, size = {600, 480},
    [1] = { type = "TextLabel", name = "lblTitle", position = {10, 6}, size = {580, 24},
            Text = { textStyle = "TitleText", text = "Widgets" } },
    [2] = { type = "Line", name = "rule", p1 = {10, 34}, p2 = {580, 34}, lineWidth = 1, color = {90, 140, 200, 255} },

    [3] = { type = "TextLabel", name = "lblPlain", position = {10, 44}, size = {280, 16}, Text = { text = "A text label" } },
    [4] = { type = "TextLabel", name = "lblDim", position = {300, 44}, size = {280, 16},
            Text = { textStyle = "DimText", text = "A dim text label" } },

    [5] = { type = "Button", name = "btnPlain", position = {10, 70}, size = {120, 24} },
    [6] = { type = "TextButton", name = "btnText", position = {140, 70}, size = {120, 24}, Text = { text = "Text button" } },
    [7] = { type = "TextButton", name = "btnTaskbar", buttonStyle = "TaskbarButton", position = {270, 70}, size = {120, 24},
            Text = { text = "Taskbar" } },
    [8] = { type = "Frame", name = "radios", position = {400, 70}, size = {190, 24},
      [1] = { type = "RadioButton", name = "radioOne", position = {0, 0}, size = {90, 24}, Text = { text = "One" } },
      [2] = { type = "RadioButton", name = "radioTwo", position = {96, 0}, size = {90, 24}, Text = { text = "Two" } },
    },

    [9] = { type = "ProgressBar", name = "progress", position = {10, 104}, size = {280, 14}, min = 0, max = 100, progress = 60,
            backgroundColor = "TrackColor", progressColor = {90, 200, 120, 255} },
    [10] = { type = "ScrollBar", name = "scroll", position = {300, 104}, size = {280, 14}, orientation = "Horizontal",
             range = {0, 100}, pageSize = 20 },

    [11] = { type = "ListBox", name = "list", position = {10, 128}, size = {280, 120},
      [1] = { type = "TextListBoxItem", name = "itemOne", position = {0, 0}, size = {260, 18}, Text = { text = "First item" } },
      [2] = { type = "TextListBoxItem", name = "itemTwo", position = {0, 0}, size = {260, 18}, Text = { text = "Second item" } },
      [3] = { type = "ListBoxItem", name = "itemThree", position = {0, 0}, size = {260, 18},
        [1] = { type = "TextLabel", name = "lblItem", position = {2, 0}, size = {250, 18}, Text = { text = "A framed item" } },
      },
    },
    [12] = { type = "DropDownListBox", name = "drop", position = {300, 128}, size = {280, 20},
      [1] = { type = "TextListBoxItem", name = "dropOne", position = {0, 0}, size = {260, 18}, Text = { text = "A choice" } },
      [2] = { type = "TextListBoxItem", name = "dropTwo", position = {0, 0}, size = {260, 18}, Text = { text = "Another choice" } },
    },
    [13] = { type = "TextInput", name = "input", position = {300, 156}, size = {280, 20}, text = "Typed text" },

    -- A scroll view's children live in its contents frame, which a description gives whole.
    [14] = { type = "ScrollView", name = "view", position = {10, 258}, size = {280, 100}, contentsRect = {0, 0, 260, 200},
      ContentsFrame = { position = {0, 0}, size = {264, 100},
        [1] = { type = "TextLabel", name = "lblInView", position = {4, 4}, size = {250, 16}, Text = { text = "Inside a scroll view" } },
      },
    },
    [15] = { type = "Table", name = "table", position = {300, 186}, size = {280, 120}, rows = 3, columns = 2,
             showColumnTitles = 1, Columns = { { width = 140 }, { width = 140 } } },
    [16] = { type = "Movie", name = "movie", position = {300, 316}, size = {280, 120}, backgroundColor = {0, 0, 0, 255},
             borderColor = "BorderColor", borderWidth = 1 },
  },
}
