// Weapon types from their definitions: arguments, per-family tables, results, mounts on model
// joints, the shield-penetration table, the damage rating and the loads that are refused.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "game/defs/sctobjectload.h"
#include "game/weapons/weaponstatic.h"
#include "lua/sct.h"
#include "support/report_capture.h"
#include "tests/game/weapons/weapon_fixture.h"

namespace {

using weapontest::WeaponDefsTest;

// Loads one argument list with four different endings. The shield text may be left out, so the
// reader must tell from argument 23 whether the remaining values start there or one place later.
TEST_F(WeaponDefsTest, StartWeaponConfigReadsItsArgumentsWithAnOptionalShieldText) {
  struct Case {
    const char* name;
    const char* tail;  // arguments 23 on
    bool trackOutOfArc, useCodeRed;
    float blowThrough, shield;
  };
  // Without a text the shield value is that of Normal, 1. The match is exact: "bypass" in lower
  // case is still taken as the shield text, so the values after it stay in place, but it gives 1
  // and not the -1 of "Bypass".
  const Case cases[] = {
      {"Plain", "0, 1, 55", false, true, 55.0f, 1.0f},
      {"Enhanced", "\"Enhanced\", 0, 1, 55", false, true, 55.0f, 2.0f},
      {"Bypass", "\"Bypass\", 1, 0, 7", true, false, 7.0f, -1.0f},
      {"LowerCase", "\"bypass\", 1, 0, 7", true, false, 7.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixed part supplies arguments 2 to 22, counting the new type itself as the first. A
    // value added or dropped here shifts everything in the tail.
    DefineWeapon(c.name, std::string("\"AnimatedTurret\", \"SphereBurst\", \"Burst\", \"Special Attack\", 2000, 1500, "
                                     "40, 3, 0.25, 2, 4, 1, 0, 1.5, 6, 2, 0, 1, 90, 45, 0.5, ") +
                             c.tail);
    const WeaponStatic* w = Weapon(c.name);
    ASSERT_NE(w, nullptr) << solLoadFailure();
    EXPECT_EQ(w->weaponType, WK_AnimatedTurret);
    EXPECT_EQ(w->weaponFireType, WeaponFireType::SphereBurst);
    EXPECT_EQ(w->weaponFireName, "Burst");
    EXPECT_EQ(w->activation, WA_Special);
    EXPECT_EQ(w->fireParameters.weaponFireRadius, 40.0f);
    EXPECT_EQ(w->fireParameters.weaponFireMisc1, 0.25f);
    EXPECT_EQ(w->fireParameters.weaponFireAxis, 2u);
    EXPECT_EQ(w->fireParameters.maxEffectSpawned, 4u);
    EXPECT_TRUE(w->useVelocityPred);
    EXPECT_FALSE(w->doLineOfFireCheck);
    EXPECT_EQ(w->burstFireTime, 6.0f);
    EXPECT_FALSE(w->shootAtSecondaries);
    EXPECT_TRUE(w->shootAtSurroundings);
    // Turning speeds are given in degrees per second and stored as radians per step of a tenth of
    // a second: 90 becomes 9 degrees, or 0.157 radians, and 45 becomes 4.5 degrees.
    EXPECT_FLOAT_EQ(w->AzimuthPerStep, 0.15707963f);
    EXPECT_FLOAT_EQ(w->DeclinationPerStep, 0.078539819f);
    EXPECT_FLOAT_EQ(w->cosAzimuthPerStep, std::cos(0.15707963f));
    EXPECT_EQ(w->trackOutOfArc, c.trackOutOfArc);
    EXPECT_EQ(w->useCodeRed, c.useCodeRed);
    EXPECT_EQ(w->blowThroughHealth, c.blowThrough);
    EXPECT_EQ(w->shieldPenetration, c.shield);
  }
}

// Unknown words for the kind, the fire type and the activation do not refuse the type. The first
// two fall back to a fixed gun and a bullet, while the activation falls back to none at all.
TEST_F(WeaponDefsTest, NoEffectSpawnsBecomeOneWithATraceAndUnknownTextsTakeTheirFallbacks) {
  // The capture has to exist before the type loads, because the message is reported during the
  // load.
  vr2test::ReportCapture capture;
  DefineWeapon("Odd", "\"Swivel\", \"Laser\", \"Shell\", \"Sometimes\", 2000, 1500, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, "
                      "0, 90, 60, 0.5, 1, 0, 0");
  const WeaponStatic* w = Weapon("Odd");
  ASSERT_NE(w, nullptr) << solLoadFailure();
  EXPECT_EQ(w->fireParameters.maxEffectSpawned, 1u);
  // The message names the weapon fire, "Shell", and not the weapon type, "Odd".
  EXPECT_TRUE(capture.contains("Weapon fire loading, maxEffectSpawns < 1, setting to 1 for weapon Shell"));
  EXPECT_EQ(w->weaponType, WK_Fixed);
  EXPECT_EQ(w->weaponFireType, WeaponFireType::Bullet);
  // No activation: the type answers to nothing and rates nothing.
  EXPECT_EQ(w->activation, WA_None);
  EXPECT_FALSE(w->activatesOn(WA_Normal | WA_Dropped));
}

// Each table after the default accuracy overrides one family, and a "damage" key in the same table
// makes the weapon always hit that family. Families without a table keep the default and can miss.
TEST_F(WeaponDefsTest, AccuracyPenetrationAnglesAndMiscValues) {
  DefineWeapon("Aimed", Gun(),
               "setAccuracy(NewWeaponType, 0.5, { Fighter = 0.9 }, { Corvette = 0.2, damage = 1 })\n"
               "setPenetration(NewWeaponType, 35, 0.75, { Heavy = 0.25 })\n"
               "setAngles(NewWeaponType, 60, -170, 170, -10, 80)\n"
               "setMiscValues(NewWeaponType, 2.5, 0.3)");
  const WeaponStatic* w = Weapon("Aimed");
  ASSERT_NE(w, nullptr) << solLoadFailure();
  EXPECT_FLOAT_EQ(w->getAccuracy(0), 0.9f);
  EXPECT_FALSE(w->getAlwaysHit(0));
  EXPECT_FLOAT_EQ(w->getAccuracy(1), 0.2f);
  EXPECT_TRUE(w->getAlwaysHit(1));
  EXPECT_FLOAT_EQ(w->getAccuracy(2), 0.5f);
  EXPECT_FALSE(w->getAlwaysHit(2));
  // An index below the first family gives 0, not the default accuracy of 0.5.
  EXPECT_EQ(w->getAccuracy(-1), 0.0f);
  EXPECT_EQ(w->penetration, 35.0f);
  // The second number of setPenetration is the default for armour families that are not listed,
  // here index 0; Heavy, index 1, has its own 0.25. The flat value 35 is kept apart from both.
  EXPECT_EQ(w->calculatePentrationVs(0), 0.75f);
  EXPECT_EQ(w->calculatePentrationVs(1), 0.25f);
  // The cone angle is stored as its cosine, so 60 degrees becomes 0.5 and a larger stored value
  // means a narrower cone. The turret limits stay angles, converted to radians.
  EXPECT_FLOAT_EQ(w->cosMaxAngleFromNorm, 0.5f);
  EXPECT_FLOAT_EQ(w->MinAzimuth, -170.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(w->MaxDeclination, 80.0f * 0.017453292f);
  EXPECT_EQ(w->recoilDistance, 2.5f);
  EXPECT_EQ(w->offsetFireTime, 0.3f);

  // A table holding only "damage" speaks for the first family, with accuracy 1.
  DefineWeapon("DamageOnly", Gun(), "setAccuracy(NewWeaponType, 0.4, { damage = 2 })");
  const WeaponStatic* d = Weapon("DamageOnly");
  ASSERT_NE(d, nullptr) << solLoadFailure();
  // The first family gets 1 and not the default 0.4, even though its table gives no accuracy. The
  // next family shows that the default still holds for the others.
  EXPECT_EQ(d->getAccuracy(0), 1.0f);
  EXPECT_TRUE(d->getAlwaysHit(0));
  EXPECT_FLOAT_EQ(d->getAccuracy(1), 0.4f);
}

// An unknown event drops its whole result, whereas an unknown result type or affectee is replaced
// by a default and the result is kept. The four calls therefore leave two hit results and one miss
// result.
TEST_F(WeaponDefsTest, ResultsGoToTheirListsAndOtherEventsAddNothing) {
  DefineWeapon("Spark", Gun());
  DefineWeapon("Hitter", Gun(),
               "AddWeaponResult(NewWeaponType, 'Hit', 'DamageHealth', 'Target', 10, 20)\n"
               "AddWeaponResult(NewWeaponType, 'hit', 'Push', 'Target', 1, 2)\n"
               "AddWeaponResult(NewWeaponType, 'Miss', 'SpawnWeaponFire', 'Owner', 3, 4, 'Spark')\n"
               "AddWeaponResult(NewWeaponType, 'Hit', 'Freeze', 'Anyone', 5, 6)");
  const WeaponStatic* w = Weapon("Hitter");
  ASSERT_NE(w, nullptr) << solLoadFailure();
  // The Push result is missing because its event is written 'hit': event names are matched with
  // letter case.
  ASSERT_EQ(w->m_hitResults.size(), 2u);
  EXPECT_EQ(w->m_hitResults[0].type, WRT_DamageHealth);
  EXPECT_EQ(w->m_hitResults[0].parameter2, 20.0f);
  EXPECT_EQ(w->m_hitResults[1].type, WRT_DamageHealth);  // "Freeze"
  EXPECT_EQ(w->m_hitResults[1].affectee, WRA_Target);    // "Anyone"
  ASSERT_EQ(w->m_missResults.size(), 1u);
  EXPECT_EQ(w->m_missResults[0].type, WRT_SpawnWeaponFire);
  EXPECT_EQ(w->m_missResults[0].affectee, WRA_Owner);
  EXPECT_EQ(w->m_missResults[0].spawnedWeaponName, "Spark");
  // The test never asks for Spark itself. It is registered because loading Hitter also loads the
  // type that its result spawns.
  EXPECT_NE(WeaponStatic::Find("Spark"), nullptr);
}

// The rating is the mean of a result's two damage values divided by the fire time. Only damage to
// the target counts, and a type that fires only when dropped rates 0.
TEST_F(WeaponDefsTest, DamageRatingPerSecond) {
  struct Case {
    const char* name;
    const char* activation;
    const char* fireTime;
    const char* body;
    float rating;
  };
  // Slow gives (10 + 20) / 2 / 2 = 7.5. A fire time of 0 must not be divided by: EveryStep simply
  // rates its mean damage, 5. Spawner adds the rating of the spawned type, not its damage per hit:
  // 7.5 / 0.5 = 15. Self spawns itself, so the recursion needs a limit: each level adds 1, and the
  // 9 is its own damage plus eight nested levels.
  const Case cases[] = {
      {"Slow", "\"Normal\"", "2", "AddWeaponResult(NewWeaponType, 'Hit', 'DamageHealth', 'Target', 10, 20)", 7.5f},
      {"EveryStep", "\"Normal Only\"", "0", "AddWeaponResult(NewWeaponType, 'Hit', 'DamageHealth', 'Target', 4, 6)", 5.0f},
      {"Owner", "\"Normal\"", "1", "AddWeaponResult(NewWeaponType, 'Hit', 'DamageHealth', 'Owner', 4, 6)", 0.0f},
      {"Dropped", "\"Dropped\"", "1", "AddWeaponResult(NewWeaponType, 'Hit', 'DamageHealth', 'Target', 4, 6)", 0.0f},
      {"Spawner", "\"Special Attack\"", "0.5", "AddWeaponResult(NewWeaponType, 'Hit', 'SpawnWeaponFire', 'Target', 0, 0, 'Slow')", 15.0f},
      {"Self", "\"Normal\"", "1", "AddWeaponResult(NewWeaponType, 'Hit', 'SpawnWeaponFire', 'Target', 0, 0, 'Self')\n"
                                  "AddWeaponResult(NewWeaponType, 'Hit', 'DamageHealth', 'Target', 1, 1)", 9.0f},
  };
  // The rows run in order and build on each other: Spawner names Slow, which has to be defined
  // before Spawner loads.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DefineWeapon(c.name, Gun("\"Fixed\"", "\"Bullet\"", c.activation, c.fireTime), c.body);
    const WeaponStatic* w = Weapon(c.name);
    ASSERT_NE(w, nullptr) << solLoadFailure();
    EXPECT_FLOAT_EQ(w->getPerSecondDamageRating(), c.rating);
  }
  // Bursts: floor(burst / fire time) shots per burst and pause.
  DefineWeapon("Burster", "\"Fixed\", \"Bullet\", \"Shell\", \"Normal\", 2000, 1500, 0, 0, 0, 0, 1, 1, 0, 0.4, 1, 1, 1, 0, "
                          "90, 60, 0.5, 1, 0, 0",
               "AddWeaponResult(NewWeaponType, 'Hit', 'DamageHealth', 'Target', 10, 10)");
  ASSERT_NE(Weapon("Burster"), nullptr) << solLoadFailure();
  // A burst of 1 with a fire time of 0.4 holds floor(2.5) = 2 shots. They do 20 damage over burst
  // and pause together, 2 seconds, which gives 10; without the rounding down it would be 12.5.
  EXPECT_FLOAT_EQ(Weapon("Burster")->getPerSecondDamageRating(), 10.0f);
}

// An argument of the wrong type or an unknown family name stops the load of that weapon, unlike
// the unknown words that merely fall back. The rows share one set-up, so each also shows that the
// failures before it did not disturb later loads.
TEST_F(WeaponDefsTest, RefusedArgumentsFailOnlyThatTypesLoad) {
  struct Case {
    const char* name;
    std::string config;
    const char* body;
    const char* message;
  };
  // ShortList ends with a shield text at argument 23. The text is accepted as such, and the error
  // is then about the next argument, trackOutOfArc, which is absent. The rows with a valid
  // argument list fail in the calls that follow it, and that refuses the whole type just the same.
  const Case cases[] = {
      {"NoFireTime", "\"Fixed\", \"Bullet\", \"Shell\", \"Normal\", 2000, 1500, 0, 0, 0, 0, 1, 1, 0, 'soon', 0, 0, 1, 0, "
                     "90, 60, 0.5, 1, 0, 0", "", "WeaponConfig: Invalid type for fireTime"},
      {"ShortList", "\"Fixed\", \"Bullet\", \"Shell\", \"Normal\", 2000, 1500, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 90, "
                    "60, 0.5, \"Normal\"", "", "WeaponConfig: Invalid type for trackOutOfArc"},
      {"BadAngles", Gun(), "setAngles(NewWeaponType, 10, 'wide', 0, 0, 0)",
       "solSetAngles - angles for the weapons are not filled in correctly"},
      {"BadAccuracy", Gun(), "setAccuracy(NewWeaponType, {})",
       "solSetAccuracy - Second parm should be the default accuracy for the ship"},
      {"UnknownFamily", Gun(), "setAccuracy(NewWeaponType, 1, { Battleship = 0.5 })", "could not find family Battleship"},
      {"UnknownArmour", Gun(), "setPenetration(NewWeaponType, 0, 1, { Plate = 0.5 })", "could not find family Plate"},
      {"BadParameter", Gun(), "AddWeaponResult(NewWeaponType, 'Hit', 'Push', 'Target', 'far', 1)",
       "AddWeaponResult: Invalid type for Parameter1"},
      {"BadRecoil", Gun(), "setMiscValues(NewWeaponType, {}, 0)", "WeaponConfig: Invalid type for recoilDistance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each row, so that a warning from an earlier row cannot satisfy this one.
    vr2test::ReportCapture capture;
    DefineWeapon(c.name, c.config, c.body);
    EXPECT_EQ(Weapon(c.name), nullptr);
    EXPECT_NE(solLoadFailure().find(c.message), std::string::npos) << solLoadFailure();
    // The failure text must also name the definition file, so that a script author can find the
    // mistake.
    EXPECT_NE(solLoadFailure().find(std::string(c.name) + ".wepn"), std::string::npos);
    EXPECT_TRUE(capture.contains(std::string("Warning! WeaponStatic file '") + c.name + "' not loaded!"));
    // A refused type must not stay registered half filled, or a later lookup would hand it out.
    EXPECT_EQ(WeaponStatic::Find(c.name), nullptr);
  }
  vr2test::ReportCapture capture;
  // A type with no definition file gives the same null and the same warning as one with a faulty
  // file.
  EXPECT_EQ(Weapon("Missing"), nullptr);
  EXPECT_TRUE(capture.contains("Warning! WeaponStatic file 'Missing' not loaded!"));
}

// An animated turret must have azimuths within -180 to 180 degrees, declinations within -90 to 90,
// and each minimum no larger than its maximum. Any breach refuses the type with a message naming
// the limit.
TEST_F(WeaponDefsTest, TurretLimitsAreCheckedWhenTheTypeLoads) {
  struct Case {
    const char* angles;  // min and max azimuth, min and max declination
    const char* message;
  };
  // Each refused row breaks a single rule: 181 is one degree too far, while 30 and 20 are both in
  // range but in the wrong order. The last row sits exactly on all four bounds and loads, so the
  // bounds themselves are allowed.
  const Case cases[] = {
      {"-90, 181, 0, 10", "The Max Azimuth for weapon Turret is not between -180 and 180 degrees."},
      {"-181, 90, 0, 10", "The Min Azimuth for weapon Turret is not between -180 and 180 degrees."},
      {"30, 20, 0, 10", "The Min Azimuth for weapon Turret is bigger than the Max Azimuth."},
      {"-90, 90, 0, 91", "The Max Declination for weapon Turret is not between -90 and 90 degrees."},
      {"-90, 90, -91, 10", "The Min Declination for weapon Turret is not between -90 and 90 degrees."},
      {"-90, 90, 20, 10", "The Min Declination for weapon Turret is bigger than the Max Declination."},
      {"-180, 180, -90, 90", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angles);
    vr2test::ReportCapture capture;
    // Every row reuses the name Turret, so the registry is emptied first and no row can be
    // answered by a type from another.
    WeaponStatic::Clear();
    DefineWeapon("Turret", Gun("\"AnimatedTurret\""), std::string("setAngles(NewWeaponType, 0, ") + c.angles + ")");
    if (c.message == nullptr) {
      EXPECT_NE(Weapon("Turret"), nullptr) << solLoadFailure();
      continue;
    }
    EXPECT_EQ(Weapon("Turret"), nullptr);
    EXPECT_NE(solLoadFailure().find(c.message), std::string::npos) << solLoadFailure();
  }
  // A fixed gun's angles are a cone and azimuths outside a turn are not checked.
  DefineWeapon("Fixed", Gun(), "setAngles(NewWeaponType, 10, 30, 20, 0, 0)");
  EXPECT_NE(Weapon("Fixed"), nullptr) << solLoadFailure();
}

// Missiles and mines spawned by a result go to the missile spawn: the type loads.
TEST_F(WeaponDefsTest, AResultThatSpawnsAMissileOrMineLoads) {
  DefineWeapon("Rocket", Gun("\"Fixed\"", "\"Missile\""));
  DefineWeapon("Layer", Gun("\"Fixed\"", "\"Mine\""));
  DefineWeapon("Flak", Gun("\"Fixed\"", "\"SphereBurst\""));
  for (const char* spawned : {"Rocket", "Layer"}) {
    SCOPED_TRACE(spawned);
    const std::string name = std::string("Cluster") + spawned;
    DefineWeapon(name, Gun(), std::string("AddWeaponResult(NewWeaponType, 'Miss', 'SpawnWeaponFire', 'Target', 0, 0, '") +
                                  spawned + "')");
    EXPECT_NE(Weapon(name), nullptr) << solLoadFailure();
  }
  // Naming a missile type in another kind of result spawns nothing and is allowed.
  DefineWeapon("Marker", Gun(), "AddWeaponResult(NewWeaponType, 'Hit', 'Push', 'Target', 0, 0, 'Rocket')");
  EXPECT_NE(Weapon("Marker"), nullptr) << solLoadFailure();
  // The ordinary case for comparison: a spawned sphere burst, which is neither a missile nor a
  // mine, loads as well.
  DefineWeapon("Shrapnel", Gun(), "AddWeaponResult(NewWeaponType, 'Hit', 'SpawnWeaponFire', 'Target', 0, 0, 'Flak')");
  EXPECT_NE(Weapon("Shrapnel"), nullptr) << solLoadFailure();
}

// The table starts from built-in values, None 0, Normal 1, Enhanced 2 and Bypass -1, and the
// script replaces only the entries it names. A missing or broken file leaves all four as they
// were.
TEST_F(WeaponDefsTest, ShieldPenetrationTableFromArmourAndShields) {
  struct Case {
    const char* name;
    const char* file;  // null: no file
    bool loads;
    float none, normal, enhanced, bypass;
  };
  // The table name is spelled WeoponStatic in the script, and the entries are read under that
  // spelling. Partial changes two values and keeps the other two. NoTable is a valid script
  // without the table, so it counts as loaded although it changes nothing. Coming after Partial,
  // it also shows that the built-in values are restored: Normal must read 1 again, not 0.8.
  const Case cases[] = {
      {"Missing", nullptr, false, 0.0f, 1.0f, 2.0f, -1.0f},
      {"Broken", "WeoponStatic = { None = ", false, 0.0f, 1.0f, 2.0f, -1.0f},
      {"Partial", "WeoponStatic = { Normal = 0.8, Bypass = -2 }", true, 0.0f, 0.8f, 2.0f, -2.0f},
      {"NoTable", "Shields = { Normal = 0.5 }", true, 0.0f, 1.0f, 2.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous row's file; otherwise the Missing case could find one.
    std::filesystem::remove(m_dir.path() / "scripts/ArmourAndShields.lua");
    if (c.file != nullptr) m_dir.write("scripts/ArmourAndShields.lua", c.file);
    // Made before the restart, because the warning about the file is reported while the scripts
    // start up.
    vr2test::ReportCapture capture;
    // The row never fails start-up, whatever the file.
    sctDenitialize();
    ASSERT_TRUE(sctInitialize());
    EXPECT_EQ(capture.contains("Warning: problem loading armourandshields.lua"), !c.loads);
    // Start-up succeeds either way, so the outcome of reading the file is visible only in the
    // warning and in this direct call's result.
    EXPECT_EQ(WeaponStatic::scriptInit(), c.loads);
    EXPECT_EQ(WeaponStatic::shieldPenetrationValue(SP_None), c.none);
    EXPECT_EQ(WeaponStatic::shieldPenetrationValue(SP_Normal), c.normal);
    EXPECT_EQ(WeaponStatic::shieldPenetrationValue(SP_Enhanced), c.enhanced);
    EXPECT_EQ(WeaponStatic::shieldPenetrationValue(SP_Bypass), c.bypass);
  }
  // Types read the table when they load.
  DefineWeapon("Piercer", "\"Fixed\", \"Bullet\", \"Shell\", \"Normal\", 2000, 1500, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, "
                          "90, 60, 0.5, \"Bypass\", 1, 0, 0");
  ASSERT_NE(Weapon("Piercer"), nullptr) << solLoadFailure();
  // The last row left the built-in values in place, so Bypass gives -1 here and not the -2 of the
  // Partial row.
  EXPECT_EQ(Weapon("Piercer")->shieldPenetration, -1.0f);
}

// Follows a mount from its joint names to the stored geometry. The mount name plus _Position,
// _Direction, _Rest, _Latitude and _Muzzle selects the joints, and the name plus Slave finds the
// guns that fire along with it. Weapons are stored in the order of the calls, each master directly
// before its slave, and slaves refer to their master by index.
TEST_F(WeaponDefsTest, TwoMountsShareOneTypeAndSlavesFollowTheirMaster) {
  // Joint positions are relative to the parent joint. The lengths of 5 for the direction and rest
  // joints are deliberate: only the direction counts, and the stored axes come out with length 1.
  models()["GUNSHIP"] = {Joint("Root", ""),
                         Joint("Gun1_Position", "Root", {0, 0, 10}),
                         Joint("Gun1_Direction", "Gun1_Position", {0, 5, 0}),
                         Joint("Gun1_Rest", "Gun1_Position", {5, 0, 0}),
                         Joint("Gun1_Muzzle", "Gun1_Position", {3, 0, 0}),
                         Joint("Gun1Slave_Position", "Root", {0, 0, -10}),
                         Joint("Gun1Slave2_Position", "Root", {0, 0, -20}),
                         Joint("Gun2_Position", "Root", {10, 0, 0}),
                         Joint("Gun2_Latitude", "Gun2_Position", {0, 1, 0}),
                         Joint("Gun2_Muzzle", "Gun2_Position", {0, 1, 4})};
  DefineWeapon("Cannon", Gun(), "setMiscValues(NewWeaponType, 1.5, 0)");
  DefineWeapon("Turret", Gun("\"AnimatedTurret\""), "setAngles(NewWeaponType, 0, -90, 90, 0, 45)\n"
                                                    "setMiscValues(NewWeaponType, 2, 0)");
  // LoadModel comes first because the mounts look up their joints in the loaded model. Gun1 is
  // mounted twice to show that the second pair refers to its own master.
  DefineShip("GUNSHIP", "LoadModel(s)\n"
                        "StartShipWeaponConfig(s, 'Cannon', 'Gun1', 'Fire')\n"
                        "StartShipWeaponConfig(s, 'Cannon', 'Gun1', 'Fire')\n"
                        "StartShipWeaponConfig(s, 'Turret', 'Gun2', 'Blast')");
  ShipStatic* ship = ShipType("GUNSHIP");
  ASSERT_NE(ship, nullptr) << solLoadFailure();
  const WeaponStaticInfo* info = weaponStaticInfoOf(*ship, false);
  ASSERT_NE(info, nullptr);
  // Each Gun1 mount brings its first slave only: Gun1Slave1 is missing, so Gun1Slave2 is never reached.
  ASSERT_EQ(info->weapons.size(), 5u);
  const WeaponClassSpecificInfo& master = *info->weapons[0];
  const WeaponClassSpecificInfo& slave = *info->weapons[1];
  EXPECT_EQ(master.mountName, "Gun1");
  EXPECT_EQ(master.fireEventName, "Fire");
  // -1 marks a gun without a master. The slave below stores index 0 and has an empty fire event
  // name.
  EXPECT_EQ(master.masterIndex, -1);
  EXPECT_EQ(slave.mountName, "Gun1Slave");
  EXPECT_EQ(slave.fireEventName, "");
  EXPECT_EQ(slave.masterIndex, 0);
  EXPECT_EQ(slave.partnerIndex, 0);
  // The second Gun1 mount sits at index 2 with its slave at 3, so the index counts through the
  // whole ship and does not restart for each mount.
  EXPECT_EQ(info->weapons[3]->masterIndex, 2);
  EXPECT_EQ(info->weapons[4]->mountName, "Gun2");
  EXPECT_EQ(WeaponStatic::Find("Cannon"), Weapon(info->weapons[2]->weaponTypeName));

  // Gun1: up along y, rest along x; the muzzle 3 out along the rest direction.
  EXPECT_EQ(master.position, (vector3{0, 0, 10}));
  EXPECT_EQ(master.azimuthAxis, (vector3{0, 1, 0}));
  EXPECT_EQ(master.restDirection, (vector3{1, 0, 0}));
  // The side vector is the cross product of azimuth axis and rest direction: (0, 1, 0) x (1, 0, 0)
  // = (0, 0, -1). The rest direction is the third row of the frame, so a muzzle 3 units along x in
  // the model becomes (0, 0, 3) in gun coordinates.
  EXPECT_EQ(master.sideVector, (vector3{0, 0, -1}));
  EXPECT_EQ(master.restFrame.GetRow(2), (vector3{1, 0, 0}));
  EXPECT_EQ(master.muzzleOffset, (vector3{0, 0, 3}));
  EXPECT_EQ(master.muzzleJoint->getName(), "Gun1_Muzzle");
  // A slave without its own joints: axis (0, 1, 0), rest (0, 0, 1), the position joint as muzzle.
  EXPECT_EQ(slave.restFrame, matrix3::ident);
  EXPECT_EQ(slave.muzzleJoint->getName(), "Gun1Slave_Position");
  // The turret's muzzle is measured from its latitude pivot.
  const WeaponClassSpecificInfo& turret = *info->weapons[4];
  EXPECT_EQ(turret.latitudePivot, (vector3{0, 1, 0}));
  // The muzzle joint is at (0, 1, 4) from the position joint and the pivot at (0, 1, 0), which
  // leaves (0, 0, 4).
  EXPECT_EQ(turret.muzzleOffset, (vector3{0, 0, 4}));

  // Recoil for the fixed masters and slaves; azimuth, declination and recoil for the turret.
  std::vector<std::pair<int, int>> bindings;
  for (const GunBinding& b : info->gunBindings) bindings.emplace_back(b.weaponIndex, b.kind);
  // Pairs of weapon index and binding kind, in weapon order. The slaves at 1 and 3 have no entry;
  // the turret at 4 has three.
  EXPECT_EQ(bindings, (std::vector<std::pair<int, int>>{{0, 4}, {2, 4}, {4, 1}, {4, 2}, {4, 4}}));
  // The distance comes from setMiscValues of the weapon type, 1.5 for Cannon and 2 for Turret, so
  // bindings of the same kind can differ.
  EXPECT_EQ(info->gunBindings[0].recoilDistance, 1.5f);
  EXPECT_EQ(info->gunBindings[4].recoilDistance, 2.0f);
}

// A mount that cannot be made refuses the whole ship type rather than leaving the gun out. Only
// the position joint is required: BARE has Gun_Position and no other gun joint, and none of the
// messages complains about that.
TEST_F(WeaponDefsTest, MountsAreRefusedWithoutTheirPositionJointOrType) {
  models()["BARE"] = {Joint("Root", ""), Joint("Gun_Position", "Root")};
  DefineWeapon("Cannon", Gun());
  struct Case {
    const char* body;
    const char* message;
  };
  // One fault per row: no Nose_Position joint, a weapon type that was never defined, a missing
  // fire event name, and a plain table where the ship type belongs.
  const Case cases[] = {
      {"StartShipWeaponConfig(s, 'Cannon', 'Nose', 'Fire')", "Cannot find the Nose_Position joint in weapon Cannon on ship/subsystem BARE"},
      {"StartShipWeaponConfig(s, 'Laser', 'Gun', 'Fire')", "the weapon type 'Laser' of BARE does not load"},
      {"StartShipWeaponConfig(s, 'Cannon', 'Gun')", "WeaponConfig: Invalid type for fireEvent"},
      {"StartShipWeaponConfig({}, 'Cannon', 'Gun', 'Fire')", "solStartShipWeaponConfig: Invalid type for class pointer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    vr2test::ReportCapture capture;
    DefineShip("BARE", std::string("LoadModel(s)\n") + c.body);
    EXPECT_EQ(ShipType("BARE"), nullptr);
    EXPECT_NE(solLoadFailure().find(c.message), std::string::npos) << solLoadFailure();
  }
}

// An unknown shield name is reported and skipped while the ship still loads; a wrong colour value
// in a death spawn refuses the ship.
TEST_F(WeaponDefsTest, ShieldsAndDeathSpawns) {
  vr2test::ReportCapture capture;
  // After the type name and two numbers, the spawn values come in groups of x, y, z and a random
  // amount. For Chunk these are position 1, 2, 3, 4, rotation 90, 0, 0, 180, velocity 5, 6, 7, 8
  // and angular velocity 0, 0, 90, 0. A dust cloud has a single rotation with its random amount,
  // then velocity, four colour values, and a size with its random amount.
  DefineShip("HULK", "addShield(s, 'emp', 300, 12)\n"
                     "addShield(s, 'Plasma', 999, 1)\n"
                     "SpawnSalvageOnDeath(s, 'Chunk', 2, 50, 1, 2, 3, 4, 90, 0, 0, 180, 5, 6, 7, 8, 0, 0, 90, 0)\n"
                     "SpawnDustCloudOnDeath(s, 'Dust', 1, 25, 1, 2, 3, 4, 90, 45, 5, 6, 7, 8, 0.1, 0.2, 0.3, 0.4, 100, 10)");
  ShipStatic* ship = ShipType("HULK");
  ASSERT_NE(ship, nullptr) << solLoadFailure();
  EXPECT_EQ(ship->getShieldMax(ShieldType::EMP), 300.0f);
  EXPECT_EQ(ship->getShieldRechargeTime(ShieldType::EMP), 12.0f);
  // Shields that no call sets stay at 0, and the refused Plasma line does not end up on another
  // shield type.
  EXPECT_EQ(ship->getShieldMax(ShieldType::Bullet), 0.0f);
  EXPECT_TRUE(capture.contains("Plasma"));
  ASSERT_EQ(ship->m_salvageSpawns.size(), 1u);
  const ShipStatic::spawnSalvage& piece = ship->m_salvageSpawns[0];
  EXPECT_EQ(piece.typeName, "Chunk");
  EXPECT_EQ(piece.number, 2u);
  EXPECT_EQ(piece.positionRandom, 4.0f);
  // Rotations and angular velocities are written in degrees and stored in radians; positions and
  // velocities are stored as given.
  EXPECT_FLOAT_EQ(piece.rotationX, 90.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(piece.rotationRandom, 180.0f * 0.017453292f);
  EXPECT_EQ(piece.velocityRandom, 8.0f);
  EXPECT_FLOAT_EQ(piece.angularVelocityZ, 90.0f * 0.017453292f);
  ASSERT_EQ(ship->m_dustCloudSpawns.size(), 1u);
  const ShipStatic::spawnDustCloud& cloud = ship->m_dustCloudSpawns[0];
  EXPECT_FLOAT_EQ(cloud.rotationRandom, 45.0f * 0.017453292f);
  EXPECT_EQ(cloud.colour[3], 0.4f);
  EXPECT_EQ(cloud.sizeRandom, 10.0f);

  // The second colour value is a text, so the message names the component g. The values after it
  // are left out too, but the load already stops at the first bad one.
  DefineShip("WRECK", "SpawnDustCloudOnDeath(s, 'Dust', 1, 25, 1, 2, 3, 4, 90, 45, 5, 6, 7, 8, 0.1, 'grey')");
  EXPECT_EQ(ShipType("WRECK"), nullptr);
  EXPECT_NE(solLoadFailure().find("solSpawnDustCloudOnDeath: Invalid type for the color g"), std::string::npos)
      << solLoadFailure();
}

}  // namespace
