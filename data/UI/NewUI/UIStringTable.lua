-- The texts the interface's code asks for by name: questions, confirmations and messages. Each
-- entry gives its text as a localised id ("$<id>" or a number) or as plain text.

StringTable =
{
  { name = "ExitMsg",    string = "$1400" },
  { name = "RestartMsg", string = "$1401" },
  { name = "RetireMsg",  string = "$1402" },
}
