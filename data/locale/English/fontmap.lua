-- Font names to font files, by the screen size they suit (the smaller of the width and the
-- height x 4 / 3); the largest map not above the screen's size is used.
FontMap640 =
{
  default = "fonts\\default_small",
  title = "fonts\\title_small",
}
FontMap1024 =
{
  default = "fonts\\default",
  title = "fonts\\title",
}
FontMap1600 =
{
  default = "fonts\\default_large",
  title = "fonts\\title_large",
}
