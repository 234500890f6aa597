-- The Tarn shell's wake: a short pale-blue streak behind the slug that thins to a line far off.
fx = {
  style = "STYLE_TRAIL",
  properties = {
    { name = "Length", type = "VARTYPE_FLOAT", value = 0.3 },
    { name = "Width", type = "VARTYPE_FLOAT", value = 1.5 },
    { name = "Blending", type = "VARTYPE_INT", value = 2 },
    { name = "Texture", type = "VARTYPE_STRING", value = "Data:art/fx/streak.tga" },
    { name = "ColourHead", type = "VARTYPE_COLOUR", value = { 0.75, 0.85, 1, 1 } },
    { name = "ColourTail", type = "VARTYPE_COLOUR", value = { 0.1, 0.2, 0.45, 1 } },
    { name = "FadeOutTime", type = "VARTYPE_FLOAT", value = 0 },
    { name = "Duration", type = "VARTYPE_FLOAT", value = 20 },
    { name = "WidthEpsilon", type = "VARTYPE_FLOAT", value = 0.15 },
    { name = "LineDistance", type = "VARTYPE_FLOAT", value = 3000 },
  },
}
