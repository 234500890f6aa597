-- A screen map for looking at the interface's widgets with uiview:
--   uiview --data <tree> --map 'data:UI\NewUI\Demo\DemoMap.lua' --show WidgetDemo --shot out.tga
Screens =
{
  { name = "WidgetDemo", filename = "data:UI\\NewUI\\Demo\\WidgetDemo.lua", activated = 1 },
}
