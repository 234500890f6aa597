#pragma once
// The bodies of a ship's drawing (Ship::renderSection and the queries the ship pass sorts
// by), which need the visuals, dots, state blocks and the camera above the ships' layer:
// distant ships as dots in the friendly, allied or enemy colour, the fade and the sensors
// view's highlight, the per-frame shader variables (shadow colour, thrusters, fog) and the team
// colours written only when the owner's colour changes, navigation-light power in hyperspace,
// and the mesh. What comes from parts above the view or not built yet (dot settings, the
// highlight's strength, alliances, engine-trail thrust, automatic level of detail, shadows,
// navigation lights) comes through ViewUpCalls with the defaults of those parts.
// shipDrawingFillUpCalls fills the ships' drawing slots, and the missiles' (team colours as a
// ship's, a dot beyond the mesh's range). Main thread only, in the render frame;
// never writes simulation state.

#include "core/math/vector.h"

class Camera;
class Ship;
struct PlayersUpCalls;
struct ShipsUpCalls;
struct WeaponsUpCalls;

/// The ships' drawing slots, and the team colours' reset.
void shipDrawingFillUpCalls(ShipsUpCalls& ships);
/// The missiles' drawing slots: their owner's team colour, and their dot.
void shipDrawingFillUpCalls(WeaponsUpCalls& weapons);
/// Team colours keep a badge only under a name the drawing can load.
void shipDrawingFillUpCalls(PlayersUpCalls& players);

/// The navigation lights' power of a ship drawn on the hyperspace plane: 10 × progress early
/// in an entry, 10 × (progress − 0.9) late in an exit, else (and without a squadron) 0.
float shipNavLightPower(const Ship& ship);
/// The sensors view's highlight strength at camera distance d between the type's minimum and
/// maximum (a maximum not above the minimum: full from the minimum on).
float shipHighlightStrength(float d, float minimum, float maximum, float maxAlpha);
/// Sets the ship's fog, thruster and shadow variables and, when its owner's colour changed
/// since the last call, its team colours (see the file comment).
void shipResetShaderVars(Ship& ship, const vector4& fog);
