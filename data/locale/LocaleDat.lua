-- The dictionaries of the locale, each read from the folder and archive of "locale:":
-- the program's own texts, then the texts the bundled data names.
Dictionaries =
{
  { name = "English.dat" },
  { name = "Data.dat" },
}
