#pragma once
// The commands' part of the application's start-up list: the list is the application's and
// reaches the command icons through the named calls installed here.

/// Installs the calls of the row "CommandIcons"; false when an entry is missing or of another
/// signature.
bool CommandsModulesInstall();
