-- A ship's explosion: a flash with its light, a shock of sparks and a slow cloud of smoke, started
-- together.
fx = {
  style = "STYLE_COMBO",
  properties = {
    { name = "Fx1", type = "VARTYPE_STRING", value = "explosion_flash" },
    { name = "Fx2", type = "VARTYPE_STRING", value = "explosion_sparks" },
    { name = "FX3", type = "VARTYPE_STRING", value = "explosion_smoke" },
    { name = "FX4", type = "VARTYPE_STRING", value = "explosion_light" },
  },
}
