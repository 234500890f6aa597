-- The build-queue menu: a row per production ship (what it builds now, with pause and cancel)
-- and a row for research. The two row templates stay hidden; the screen clones them into
-- "buildQueueFrame". "fstringBuild" names the text of a job with its count ("%s x%d").

BuildQueueMenu =
{
  size = {540, 60, 260, 400},
  stylesheet = "Voidreach",
  fstringBuild = "%s x%d",

  [1] = { type = "Frame", name = "buildQueueFrame", position = {0, 0}, size = {260, 400},
          autoarrange = 1, autoarrangeWidth = 260, autoarrangeSpace = 2 },

  [2] = { type = "Frame", name = "buildQueueItem", visible = 0, position = {0, 0}, size = {260, 70},
          backgroundColor = {20, 30, 40, 200}, borderColor = {90, 110, 130, 255}, borderWidth = 1,
    [1] = { type = "TextLabel", name = "shipName", position = {4, 2}, size = {200, 14}, Text = { textStyle = "FEListBoxItem" } },
    [2] = { type = "Button", name = "btnOpenBuildMgr", position = {210, 2}, size = {46, 14}, backgroundColor = {60, 80, 100, 255} },
    [3] = { type = "ProgressBar", name = "buildProgress", position = {4, 20}, size = {150, 10}, progressColor = {90, 200, 120, 255} },
    [4] = { type = "TextLabel", name = "buildText", position = {4, 31}, size = {150, 12} },
    [5] = { type = "Button", name = "pauseButton", position = {160, 20}, size = {40, 12}, backgroundColor = {70, 70, 40, 255},
            flashColor = {220, 200, 60, 255} },
    [6] = { type = "Button", name = "cancelButton", position = {206, 20}, size = {40, 12}, backgroundColor = {90, 40, 40, 255} },
    [7] = { type = "ProgressBar", name = "subsystemBuildProgress", position = {4, 46}, size = {150, 10}, progressColor = {90, 160, 220, 255} },
    [8] = { type = "TextLabel", name = "subsystemBuildText", position = {4, 57}, size = {150, 12} },
    [9] = { type = "Button", name = "subsystemPauseButton", position = {160, 46}, size = {40, 12}, backgroundColor = {70, 70, 40, 255},
            flashColor = {220, 200, 60, 255} },
    [10] = { type = "Button", name = "subsystemCancelButton", position = {206, 46}, size = {40, 12}, backgroundColor = {90, 40, 40, 255} },
  },

  [3] = { type = "Frame", name = "researchQueueItem", visible = 0, position = {0, 0}, size = {260, 36},
          backgroundColor = {20, 30, 40, 200}, borderColor = {90, 110, 130, 255}, borderWidth = 1,
    [1] = { type = "Button", name = "btnOpenResearchMgr", position = {210, 2}, size = {46, 14}, backgroundColor = {60, 80, 100, 255} },
    [2] = { type = "ProgressBar", name = "researchProgress", position = {4, 4}, size = {150, 10}, progressColor = {200, 160, 90, 255} },
    [3] = { type = "TextLabel", name = "researchText", position = {4, 16}, size = {150, 12} },
    [4] = { type = "Button", name = "pauseButton", position = {160, 20}, size = {40, 12}, backgroundColor = {70, 70, 40, 255},
            flashColor = {220, 200, 60, 255} },
    [5] = { type = "Button", name = "cancelButton", position = {206, 20}, size = {40, 12}, backgroundColor = {90, 40, 40, 255} },
  },
}
