-- The interface's own style sheet: named colours and the looks element descriptions name with
-- "style". Each style is a table keyed by its name whose "type" is the kind it builds.

Voidreach =
{
  pixelUVCoords = 1,

  StringAttributes =
  {
    { name = "PanelColor",  string = "12,18,32,220" },
    { name = "BorderColor", string = "90,140,200,255" },
    { name = "TextColor",   string = "220,230,240" },
  },

  defaultElementStyle = "Plain",

  Plain =
  {
    type = "InterfaceElement",
  },

  Panel =
  {
    type = "InterfaceElement",
    backgroundColor = "PanelColor",
    borderColor = "BorderColor",
    borderWidth = 1,
    marginWidth = 4,
    marginHeight = 4,
  },
}
