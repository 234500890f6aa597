-- A gun's muzzle flash: a short, bright blink at the barrel's end.
fx = {
  style = "STYLE_RING",
  properties = {
    { name = "Duration", type = "VARTYPE_FLOAT", value = 0.15 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 2.5, 1, 0.5 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 1, 0.95, 0.7, 1 }, entry_01 = { 1, 1, 0.5, 0.1, 1 } } },
    { name = "Billboard", type = "VARTYPE_BOOL", value = 1 },
    { name = "Blending", type = "VARTYPE_INT", value = 2 },
    { name = "Texture", type = "VARTYPE_STRING", value = "Data:art/fx/spark.tga" },
  },
}
