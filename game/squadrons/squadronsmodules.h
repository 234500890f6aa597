#pragma once
// The squadrons' part of the application's start-up list: the list is the application's and
// reaches the formation patterns through the named calls installed here.

/// Installs the calls of the row "formationPatternManager"; false when an entry is missing or
/// of another signature.
bool SquadronsModulesInstall();
