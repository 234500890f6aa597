-- The races, in index order: name, display-name text id, the two hyperspace effects, the
-- hyperspace time in seconds, whether players may choose the race, and the race hash text.
-- Level files and starting fleets name races by these indices.
races =
{
  { "Neutral", "$2000", "hyper_neutral_in", "hyper_neutral_out", 5, 0, "Neutral" },
  { "Tarn", "$2001", "hyper_tarn_in", "hyper_tarn_out", 6, 1, "Tarn" },
  { "Velic", "$2002", "hyper_velic_in", "hyper_velic_out", 7.5, 1, "Velic" },
}
