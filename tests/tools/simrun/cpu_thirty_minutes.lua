-- A computer player of level 2 (the Velic, from its start fleet) with AISeed 7 against the Tarn
-- start fleet, which gets no order, for 30 minutes of game time on the bundled level.
Level = "TwinRocks"
StartLocation = "fixed"
Steps = 18000
AISeed = 7
Players = { { race = 1 }, { race = 2, cpu = 2 } }
