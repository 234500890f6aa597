-- The strike-group formations, in the order strike-group orders number them (from 0). Each
-- name has a script of that name beside this file.
Groups =
{
  { name = "Wedge" },
  { name = "Wall" },
}
