-- Two races and an entry that is no table, which the reader skips.
races =
{
  { "Orin", "$7000", "orin_in", "orin_out", 4.5, 0, "orin" },
  "skipped",
  { "Peln", "plain name", "peln_in", "peln_out", 6, 1, "Pel" },
}
