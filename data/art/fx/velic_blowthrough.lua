-- Where the Velic ray burns out through the far side of a hull: an orange flare that swells and
-- dies away.
fx = {
  style = "STYLE_RING",
  properties = {
    { name = "Duration", type = "VARTYPE_FLOAT", value = 0.4 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 2, 0.4, 6, 1, 7 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 1, 0.85, 0.5, 1 }, entry_01 = { 1, 0.6, 0.15, 0.02, 1 } } },
    { name = "Billboard", type = "VARTYPE_BOOL", value = 1 },
    { name = "Blending", type = "VARTYPE_INT", value = 2 },
    { name = "Texture", type = "VARTYPE_STRING", value = "Data:art/fx/spark.tga" },
  },
}
