-- The look of the ships' navigation lights: the sprite texture (under "data:"), the point size
-- of lights too small on screen to draw as sprites, and the screen size in pixels at or below
-- which a light becomes such a dot.
lightTextureName = "art/NavLight/light.tga"
lightPointSize = 2.0
lightNormalSnapSize = 2.0
lightUFOSnapSize = 1.0
