-- The stages the tactical-overlay key cycles through, from the least shown to the most. Each
-- stage lists the settings it switches on; a stage without entries shows only the basic overlays.
stage0 =
{
  { setting = "feedbackselection" },
  { setting = "RallyPointsSelected" },
}
stage1 =
{
  { setting = "SelectionIcons" },
  { setting = "feedbackselection" },
  { setting = "feedbackmouseover" },
  { setting = "RallyPointsSelected" },
  { setting = "friendly" },
}
stage2 =
{
  { setting = "SelectionIcons" },
  { setting = "distantTOs" },
  { setting = "feedbackselection" },
  { setting = "feedbackmouseover" },
  { setting = "RallyPointsAll" },
  { setting = "friendly" },
  { setting = "enemy" },
  { setting = "resources" },
}
stage3 =
{
  { setting = "spheremodifiers" },
  { setting = "SelectionIcons" },
  { setting = "distantTOs" },
  { setting = "feedbackalwayson" },
  { setting = "RallyPointsAll" },
  { setting = "friendly" },
  { setting = "enemy" },
  { setting = "resources" },
}
