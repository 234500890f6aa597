-- The dictionaries of the locale, each read from the folder and archive of "locale:".
Dictionaries =
{
  { name = "English.dat" },
}
