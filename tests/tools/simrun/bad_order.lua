-- An order of a kind simrun does not send: the scenario is refused, naming the field.
Steps = 5
Players = { { race = 1 }, { race = 2 } }
Orders = { { frame = 1, kind = "dance", player = 0 } }
