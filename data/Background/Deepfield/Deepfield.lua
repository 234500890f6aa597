-- The deep field's sun: a flare on the background, far along -z, up and to the side.
lensflares = {
  { name = "sun", position = { 0.35, 0.25, -1 } },
}
