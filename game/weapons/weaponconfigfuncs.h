#pragma once
// The definition functions of weapon types ("StartWeaponConfig", "setAccuracy",
// "setPenetration", "setAngles", "setMiscValues", "AddWeaponResult", "addAnimTurretSound"), of
// weapon mounts on ship and subsystem types ("StartShipWeaponConfig",
// "StartSubSystemWeaponConfig"), of shields ("addShield") and of the wreckage of dying ships
// ("SpawnSalvageOnDeath", "SpawnDustCloudOnDeath"). They run only while a definition script
// loads; the weapon functions write into the weapon type being loaded and ignore their first
// argument.
//
// Failures: a refused argument (a wrong type, an unknown family, a missing "_Position" joint, a
// weapon type that does not load) is a script error that fails the definition's load with its
// message (solFail); the program goes on. A shield name other than "Bullet" and "EMP" stores
// nothing and is traced.

/// Installs the functions into the definition vocabulary.
void weaponConfigFunctionsInstall();
