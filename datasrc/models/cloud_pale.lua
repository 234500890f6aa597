-- A pale cloud: one square sheet of the soft cloud texture, two units across; drawn facing the camera
-- and scaled by the object's radius.
model = {
  textures = {
    { name = "cloud_sheet", file = "../textures/cloud_sheet.tga" },
  },
  materials = {
    { name = "sheet", shader = "cloud", parameters = {
      { name = "$diffuse", texture = 0 },
      { name = "$diffuseColour", colour = { 1, 1, 1, 1 } },
      { name = "$emissionColour", colour = { 0, 0, 0, 0 } },
    } },
  },
  meshes = {
    { name = "Sheet", joint = "Root", levels = {
      { parts = { { kind = "box", centre = { 0, 0, 0 }, size = { 2, 2, 0 }, material = 0 } } },
    } },
  },
  joints = { { name = "Root" } },
}
