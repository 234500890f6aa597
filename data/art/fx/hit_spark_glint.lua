-- One spark of a hit: a small white-hot point cooling to orange as it shrinks away.
fx = {
  style = "STYLE_RING",
  properties = {
    { name = "Duration", type = "VARTYPE_FLOAT", value = 0.4 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 1.2, 1, 0.2 } },
    { name = "RadiusEpsilon", type = "VARTYPE_FLOAT", value = 0.5 },
    { name = "RateEpsilon", type = "VARTYPE_FLOAT", value = 0.4 },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 1, 1, 0.85, 1 }, entry_01 = { 1, 1, 0.45, 0.1, 1 } } },
    { name = "Billboard", type = "VARTYPE_BOOL", value = 1 },
    { name = "Blending", type = "VARTYPE_INT", value = 2 },
    { name = "Texture", type = "VARTYPE_STRING", value = "Data:art/fx/spark.tga" },
    { name = "PointDistance", type = "VARTYPE_FLOAT", value = 3000 },
  },
}
