-- Which animation states switch others with them. Each table is a list of pairs: setting the
-- first state of a pair switches the second on ("inclusive") or off ("exclusive"). States are
-- named without their leading underscore.

inclusive =
{
  -- Every object starts with its docking doors shut.
  "Normal", "DockPathClosed",
}

exclusive =
{
  "Open", "Closed",
  "Closed", "Open",
  "CodeRed", "CodeGreen",
  "CodeGreen", "CodeRed",
  "ResourceStart", "ResourceEnd",
  "ResourceEnd", "ResourceStart",
  "ResourceEnd", "ResourceDo",
  "RepairStart", "RepairEnd",
  "RepairEnd", "RepairStart",
  "RepairEnd", "RepairDo",
  "DockPathOpen", "DockPathClosed",
  "DockPathClosed", "DockPathOpen",
  "Launched", "Docked",
  "Docked", "Launched",
  "DefenseFieldActivate", "DefenseFieldDeActivate",
  "DefenseFieldDeActivate", "DefenseFieldActivate",
  "CloakFieldActivate", "CloakFieldDeactivate",
  "CloakFieldDeactivate", "CloakFieldActivate",
  "HyperspaceGateActivate", "HyperspaceGateDeActivate",
  "HyperspaceGateDeActivate", "HyperspaceGateActivate",
  "CaptureActive", "CaptureInActive",
  "CaptureInActive", "CaptureActive",
}
