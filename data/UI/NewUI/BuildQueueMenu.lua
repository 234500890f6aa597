-- The build-queue menu: a row per production ship (what it builds now, with pause and cancel)
-- and a row for research. The two row templates stay hidden; the screen clones them into
-- "buildQueueFrame". "fstringBuild" names the text of a job with its count ("%s x%d").

BuildQueueMenu =
{
  size = {540, 60, 260, 400},
  stylesheet = "Voidreach",
  fstringBuild = "%s x%d",

  [1] = { type = "Frame", name = "buildQueueFrame", size = {0, 0, 260, 400},
          autoArrange = 1, autoArrangeWidth = 260, autoArrangeSpace = 2 },

  [2] = { type = "Frame", name = "buildQueueItem", visible = 0, size = {0, 0, 260, 70},
          backgroundColor = {20, 30, 40, 200}, borderColor = {90, 110, 130, 255}, borderWidth = 1,
    [1] = { type = "TextLabel", name = "shipName", size = {4, 2, 200, 14}, Text = { textStyle = "FEListBoxItem" } },
    [2] = { type = "Button", name = "btnOpenBuildMgr", size = {210, 2, 46, 14}, backgroundColor = {60, 80, 100, 255} },
    [3] = { type = "ProgressBar", name = "buildProgress", size = {4, 20, 150, 10}, progressColor = {90, 200, 120, 255} },
    [4] = { type = "TextLabel", name = "buildText", size = {4, 31, 150, 12} },
    [5] = { type = "Button", name = "pauseButton", size = {160, 20, 40, 12}, backgroundColor = {70, 70, 40, 255},
            flashColor = {220, 200, 60, 255} },
    [6] = { type = "Button", name = "cancelButton", size = {206, 20, 40, 12}, backgroundColor = {90, 40, 40, 255} },
    [7] = { type = "ProgressBar", name = "subsystemBuildProgress", size = {4, 46, 150, 10}, progressColor = {90, 160, 220, 255} },
    [8] = { type = "TextLabel", name = "subsystemBuildText", size = {4, 57, 150, 12} },
    [9] = { type = "Button", name = "subsystemPauseButton", size = {160, 46, 40, 12}, backgroundColor = {70, 70, 40, 255},
            flashColor = {220, 200, 60, 255} },
    [10] = { type = "Button", name = "subsystemCancelButton", size = {206, 46, 40, 12}, backgroundColor = {90, 40, 40, 255} },
  },

  [3] = { type = "Frame", name = "researchQueueItem", visible = 0, size = {0, 0, 260, 36},
          backgroundColor = {20, 30, 40, 200}, borderColor = {90, 110, 130, 255}, borderWidth = 1,
    [1] = { type = "Button", name = "btnOpenResearchMgr", size = {210, 2, 46, 14}, backgroundColor = {60, 80, 100, 255} },
    [2] = { type = "ProgressBar", name = "researchProgress", size = {4, 4, 150, 10}, progressColor = {200, 160, 90, 255} },
    [3] = { type = "TextLabel", name = "researchText", size = {4, 16, 150, 12} },
    [4] = { type = "Button", name = "pauseButton", size = {160, 20, 40, 12}, backgroundColor = {70, 70, 40, 255},
            flashColor = {220, 200, 60, 255} },
    [5] = { type = "Button", name = "cancelButton", size = {206, 20, 40, 12}, backgroundColor = {90, 40, 40, 255} },
  },
}
