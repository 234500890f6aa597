-- The command icons of the interface, by command name: each a texture graphic with one level
-- of detail, its picture a path of the tree below "data:".
icons =
{
  Idle = { LODs = { 0, "UI/CommandIcons/idle.tga" } },
  Move = { LODs = { 0, "UI/CommandIcons/move.tga" } },
  Attack = { LODs = { 0, "UI/CommandIcons/attack.tga" } },
  Build = { LODs = { 0, "UI/CommandIcons/build.tga" } },
  Dock = { LODs = { 0, "UI/CommandIcons/dock.tga" } },
  Resource = { LODs = { 0, "UI/CommandIcons/resource.tga" } },
  Launch = { LODs = { 0, "UI/CommandIcons/launch.tga" } },
  WaypointMove = { LODs = { 0, "UI/CommandIcons/waypointmove.tga" } },
  Parade = { LODs = { 0, "UI/CommandIcons/parade.tga" } },
  Guard = { LODs = { 0, "UI/CommandIcons/guard.tga" } },
  AttackMove = { LODs = { 0, "UI/CommandIcons/attackmove.tga" } },
}
