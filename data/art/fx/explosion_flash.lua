-- The flash of an explosion: a bright ball that swells and burns out within a second.
fx = {
  style = "STYLE_RING",
  properties = {
    { name = "Duration", type = "VARTYPE_FLOAT", value = 0.8 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 4, 0.3, 14, 1, 18 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 1, 1, 0.9, 1 }, entry_01 = { 0.3, 1, 0.7, 0.25, 1 }, entry_02 = { 1, 0, 0, 0, 1 } } },
    { name = "SpinZ", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 6, 1, 2 } },
    { name = "Billboard", type = "VARTYPE_BOOL", value = 1 },
    { name = "Blending", type = "VARTYPE_INT", value = 2 },
    { name = "Texture", type = "VARTYPE_STRING", value = "Data:art/fx/spark.tga" },
  },
}
