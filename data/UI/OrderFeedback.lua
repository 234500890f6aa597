-- How the feedback of the player's orders looks, per command kind: a line from the squadron to
-- its destination fading from the tail colour to the head colour, with a pulse running along it.
pingScale = 20
fullTime = 3.0
fadeTime = 3.0
pingLifetime = 0.4

Default =
{
  showFeedback = 1,
  pulseSize = 0.15,
  pulseHertz = 0.5,
  pulseColour = { 1, 1, 1, 0.8 },
  headColour = { 0.6, 0.8, 1, 0.7 },
  tailColour = { 0.6, 0.8, 1, 0.1 },
}

Idle = { showFeedback = 0 }
Attack = { pulseColour = { 1, 0.7, 0.6, 0.9 }, headColour = { 1, 0.3, 0.2, 0.8 }, tailColour = { 1, 0.3, 0.2, 0.1 } }
AttackMove = { pulseColour = { 1, 0.8, 0.6, 0.9 }, headColour = { 1, 0.55, 0.2, 0.8 }, tailColour = { 1, 0.55, 0.2, 0.1 } }
Guard = { headColour = { 0.4, 1, 0.5, 0.7 }, tailColour = { 0.4, 1, 0.5, 0.1 } }
Dock = { headColour = { 0.9, 0.9, 0.4, 0.7 }, tailColour = { 0.9, 0.9, 0.4, 0.1 } }
Resource = { headColour = { 0.3, 0.9, 0.9, 0.7 }, tailColour = { 0.3, 0.9, 0.9, 0.1 } }
Parade = { showFeedback = 0 }
