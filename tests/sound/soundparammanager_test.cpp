/*
 * Checks how parameter files laid over a folder tree become the parameters of a sound. The
 * SoundParameters fixture writes a tree under data:sound and makes it the manager's root; the
 * tests then add files and read the merged result back through GetInfo. The manager caches what it
 * reads, so a file changed after a lookup shows only after Refresh, which fileWith calls for the
 * tests that try one text after another. The remaining tests need no folders: they check
 * destinations, the descriptor table, defaults and ranges, and the assertions on lookups outside
 * the tables.
 */
#include "sound/soundparammanager.h"

#include <gtest/gtest.h>

#include <string>

#include "sound/sound_fixture.h"
#include "support/report_capture.h"

namespace {

using Info = SoundParamManager::SoundInfo;

// The three parameter files give different values, so a result tells which file it came from:
// boom.wav ends with priority 60 and maxPolyphony 4 from SFX.lua and volume 0.75 from boom.lua.
// The root's 40 and 0.5 show where nothing nearer replaces them.
class SoundParameters : public soundtest::SoundFolder {
 protected:
  void SetUp() override {
    SoundFolder::SetUp();
    dir.write("sound/root.lua", "priority = 40\nvolume = 0.5\n");
    dir.write("sound/SFX/SFX.lua", "priority = 60\nmaxPolyphony = 4\n");
    dir.write("sound/SFX/boom.lua", "volume = 0.75\n");
    dir.write("sound/SFX/boom.wav", "");
    SoundParamManager::Initialize();
    manager = SoundParamManager::Instance();
    ASSERT_TRUE(manager->SetRootPath("data:sound"));
  }
  // The parameters of a file of the folder data:sound/SFX whose own file is the text.
  Info fileWith(const std::string& text) {
    dir.write("sound/SFX/case.lua", text);
    // Every call reuses case.lua, so without this a second call would get the entry cached by the
    // first.
    manager->Refresh();
    Info info;
    EXPECT_TRUE(manager->GetInfo("data:sound/SFX/case.wav", false, info));
    return info;
  }
  SoundParamManager* manager = nullptr;
};

TEST_F(SoundParameters, NamesReadTheirFilesOverTheirFolders) {
  // The root's file is root.lua; another folder's bears the folder's own name. Matching the root
  // ignores case, yet the result keeps the spelling it was given. Either slash ends a folder name,
  // while the one added is forward.
  EXPECT_EQ(manager->getParamsFilename("data:sound", true), "data:sound/root.lua");
  EXPECT_EQ(manager->getParamsFilename("DATA:SOUND", true), "DATA:SOUND/root.lua");
  EXPECT_EQ(manager->getParamsFilename("data:sound/SFX", true), "data:sound/SFX/SFX.lua");
  EXPECT_EQ(manager->getParamsFilename("data:sound\\SFX\\Deep", true), "data:sound\\SFX\\Deep/Deep.lua");
  EXPECT_EQ(manager->getParamsFilename("data:sound/SFX/boom.wav", false), "data:sound/SFX/boom.lua");
  EXPECT_EQ(manager->getParamsFilename("data:sound/SFX/boom", false), "data:sound/SFX/boom.lua");

  Info root;
  ASSERT_TRUE(manager->GetInfo("data:sound", true, root));
  EXPECT_EQ(root.params.priority, 40);
  // The changed bits mark what an entry's own file sets over its parent. The root has no parent,
  // so its bits stay clear although root.lua sets two values.
  EXPECT_TRUE(root.changed.none());
  Info folder;
  ASSERT_TRUE(manager->GetInfo("data:sound/SFX", true, folder));
  EXPECT_EQ(folder.params.priority, 60);
  EXPECT_EQ(folder.params.volume, 0.5f);
  EXPECT_TRUE(folder.changed.test(SoundParams::PRM_Priority));
  EXPECT_FALSE(folder.changed.test(SoundParams::PRM_Volume));
  Info boom;
  ASSERT_TRUE(manager->GetInfo("data:sound/SFX/boom.wav", false, boom));
  EXPECT_EQ(boom.params.priority, 60);
  EXPECT_EQ(boom.params.maxPolyphony, 4);
  EXPECT_EQ(boom.params.volume, 0.75f);
  EXPECT_TRUE(boom.ownFile);
  EXPECT_TRUE(boom.changed.test(SoundParams::PRM_Volume));
  EXPECT_FALSE(boom.changed.test(SoundParams::PRM_Priority));
  // A file without a parameter file of its own takes its folder's values.
  Info quiet;
  ASSERT_TRUE(manager->GetInfo("data:sound/SFX/quiet.wav", false, quiet));
  EXPECT_FALSE(quiet.ownFile);
  EXPECT_EQ(quiet.params.volume, 0.5f);
  // Names outside the root never resolve.
  Info outside;
  EXPECT_FALSE(manager->GetInfo("data:other/boom.wav", false, outside));
  EXPECT_FALSE(manager->GetInfo("boom.wav", false, outside));
}

TEST_F(SoundParameters, ARootNeedsItsFolderAndRootFile) {
  dir.write("empty/readme.txt", "");
  dir.write("broken/root.lua", "priority = \n");
  vr2test::ReportCapture reports;
  // data:nothere has no folder, data:empty has no root.lua, and data:broken has one that does not
  // parse. Each failure must leave the former root in force.
  for (const char* root : {"data:nothere", "data:empty", "data:broken", ""}) {
    EXPECT_FALSE(manager->SetRootPath(root)) << root;
    EXPECT_EQ(manager->GetRootPath(), "data:sound");
  }
}

TEST_F(SoundParameters, ValuesAreClampedUnlessSpecial) {
  struct Case {
    const char* text;
    int32_t SoundParams::*intField;
    float SoundParams::*floatField;
    double expected;
  };
  // A number outside its range moves to the nearest end, but special values pass unchanged: volume
  // 0.001 becomes 0.01 while 0 stays 0, and loopEnd -2 becomes 0 while -1 stays -1. A fraction
  // given for an integer is cut, 2.9 to 2. Text in place of a number is ignored, which leaves the
  // inherited volume 0.5.
  const Case cases[] = {
      {"volume = 2", nullptr, &SoundParams::volume, 1.0},
      {"volume = 0", nullptr, &SoundParams::volume, 0.0},
      {"volume = 0.001", nullptr, &SoundParams::volume, 0.01f},
      {"priority = 0", &SoundParams::priority, nullptr, 0},
      {"priority = 500", &SoundParams::priority, nullptr, 100},
      {"priority = -3", &SoundParams::priority, nullptr, 1},
      {"loopCount = 0", &SoundParams::loopCount, nullptr, 0},
      {"loopCount = SV_LoopForever", &SoundParams::loopCount, nullptr, 0},
      {"loopCount = 2.9", &SoundParams::loopCount, nullptr, 2},
      {"loopCountRand = SV_NoLoopCountRand", &SoundParams::loopCountRand, nullptr, -1},
      {"loopEnd = -1", &SoundParams::loopEnd, nullptr, -1},
      {"loopEnd = -2", &SoundParams::loopEnd, nullptr, 0},
      {"frequency = SV_FreqFromSource", &SoundParams::frequency, nullptr, -1},
      {"frequency = 1e12", &SoundParams::frequency, nullptr, 100000},
      {"volumeRand = SV_NoVolumeRandom", nullptr, &SoundParams::volumeRand, -1},
      {"compression = CT_NMA_BR22", &SoundParams::compression, nullptr, 5},
      {"destination = DT_3D", &SoundParams::destination, nullptr, 2},
      {"patch = PT_StreamPlayList", &SoundParams::patch, nullptr, 3},
      {"type3D = S3_Cardiod", &SoundParams::type3D, nullptr, 2},
      {"coneMax = 400", nullptr, &SoundParams::coneMax, 360},
      {"volume = \"loud\"", nullptr, &SoundParams::volume, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Info info = fileWith(c.text);
    if (c.intField != nullptr) {
      EXPECT_EQ(info.params.*c.intField, static_cast<int32_t>(c.expected));
    } else {
      EXPECT_FLOAT_EQ(info.params.*c.floatField, static_cast<float>(c.expected));
    }
  }
}

TEST_F(SoundParameters, EnvelopesAndEffectsAreWholeOrAbsent) {
  // The table is left open so that a case can either close it at once or first add pitchShift, the
  // one key lacking here.
  const std::string effects =
      "effects = { filterMinFreq = 100, filterMaxFreq = 200, toneMinFreq = 1, toneMaxFreq = 2, toneDuration = 3, "
      "toneMute = 0, toneCount = 1, breakMaxRate = 0, breakMaxDur = 0, noiseMaxRate = 0, noiseMaxDur = 0, "
      "scaleLevel = 1, noiseLevel = 0, toneLevel = 0, limiterLevel = 1, distance = 5, volume = 1, reverb = 0, "
      "duration = 0, equalizer = { 1, 1 }";
  struct Case {
    const char* what;
    std::string text;
    bool envelope;
    bool effects;
  };
  // One bad part drops the whole table: in "a point without volume" the first point is complete,
  // yet it is not kept either. Short lists are accepted, both of points and of equaliser numbers,
  // while nine numbers or six points are refused.
  const Case cases[] = {
      {"two points", "envelope = { { distance = 10, volume = 0.5, equalizer = { 0.5 } }, { distance = 20, volume = 0.25 } }",
       true, false},
      {"nine equaliser numbers",
       "envelope = { { distance = 10, volume = 0.5, equalizer = { 1, 1, 1, 1, 1, 1, 1, 1, 1 } } }", false, false},
      {"an equaliser word", "envelope = { { distance = 10, volume = 0.5, equalizer = { 1, \"x\" } } }", false, false},
      {"a point without volume", "envelope = { { distance = 10, volume = 0.5 }, { distance = 20 } }", false, false},
      {"six points",
       "envelope = { {distance=1,volume=1}, {distance=1,volume=1}, {distance=1,volume=1}, {distance=1,volume=1}, "
       "{distance=1,volume=1}, {distance=1,volume=1} }",
       false, false},
      {"effects with every key", effects + ", pitchShift = 2 }", false, true},
      {"effects without pitchShift", effects + " }", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Info info = fileWith(c.text);
    EXPECT_EQ(info.changed.test(SoundParams::PRM_Envelope), c.envelope);
    EXPECT_EQ(info.changed.test(SoundParams::PRM_Effects), c.effects);
    EXPECT_EQ(info.params.effects.EffectsAreValid(), c.effects);
    if (c.envelope) {
      EXPECT_EQ(info.params.envelope[0].distance, 10.0f);
      EXPECT_EQ(info.params.envelope[0].equalizer[0], 0.5f);
      EXPECT_EQ(info.params.envelope[0].equalizer[1], 1.0f);
      EXPECT_EQ(info.params.envelope[1].volume, 0.25f);
      EXPECT_EQ(info.params.envelope[2].distance, 2000.0f);  // points not given keep theirs
    } else {
      // No folder above case.lua sets an envelope, so a refused or absent one must leave the
      // values of a freshly built SoundParams.
      for (int i = 0; i < SoundParams::kEnvelopePoints; ++i)
        EXPECT_EQ(info.params.envelope[i], SoundParams().envelope[i]);
    }
  }
}

TEST_F(SoundParameters, OldFilesSetReverbOrEqualizerOnEveryPoint) {
  // With both keys in one file reverb wins and the equalizer is ignored; otherwise its 0.25 would
  // replace the 1.0 checked below.
  const Info reverb = fileWith("reverb = 0.5\nequalizer = { 0.25, 0.25 }\n");
  for (const SoundParams::EnvelopePoint& point : reverb.params.envelope) {
    EXPECT_EQ(point.reverb, 0.5f);
    EXPECT_EQ(point.equalizer[0], 1.0f);
  }
  EXPECT_TRUE(reverb.changed.test(SoundParams::PRM_Envelope));
  const Info equalizer = fileWith("equalizer = { 0.25, 0.75 }\n");
  for (const SoundParams::EnvelopePoint& point : equalizer.params.envelope) {
    EXPECT_EQ(point.equalizer[0], 0.25f);
    EXPECT_EQ(point.equalizer[1], 0.75f);
    EXPECT_EQ(point.equalizer[2], 1.0f);
  }
  // Version 2 no longer knows the old keys.
  const Info newer = fileWith("version = 2\nreverb = 0.5\n");
  EXPECT_EQ(newer.params.envelope[3].reverb, 0.0f);
  EXPECT_FALSE(newer.changed.test(SoundParams::PRM_Envelope));
}

TEST_F(SoundParameters, NamesDifferingInCaseOrSlashShareAnEntry) {
  dir.write("sound/Music/Theme.lua", "volume = 0.25\n");
  const std::size_t before = manager->CacheSize();
  Info a;
  Info b;
  // This lookup makes two entries, because the parameters of Theme build on those of its folder.
  // Music gets an entry though the test writes no Music.lua.
  ASSERT_TRUE(manager->GetInfo("data:sound\\Music\\Theme", false, a));
  const std::size_t after = manager->CacheSize();
  ASSERT_TRUE(manager->GetInfo("data:sound/music/theme", false, b));
  EXPECT_EQ(manager->CacheSize(), after);
  EXPECT_EQ(after, before + 2);  // the folder and the file
  EXPECT_EQ(b.params.volume, 0.25f);

  // pathCmp is a strict less-than that ignores case and slash direction. A folder sorts before
  // what lies in it, and names that differ only in case or slash compare false, as a sorted
  // container needs to treat them as one key.
  EXPECT_TRUE(SoundParamManager::Data::pathCmp("a/b", "A\\b/c"));
  EXPECT_FALSE(SoundParamManager::Data::pathCmp("A\\b/c", "a/b"));
  EXPECT_FALSE(SoundParamManager::Data::pathCmp("a/B", "A\\b"));
  EXPECT_TRUE(SoundParamManager::Data::pathCmp("a/b", "a/c"));
}

TEST_F(SoundParameters, RefreshKeepsTheRootAndRereadsTheRest) {
  Info info;
  // This lookup fills the cache before the files are rewritten. Without it the next one would read
  // the new boom.lua, and the 0.75 below would not hold.
  ASSERT_TRUE(manager->GetInfo("data:sound/SFX/boom.wav", false, info));
  dir.write("sound/root.lua", "priority = 10\n");
  dir.write("sound/SFX/boom.lua", "volume = 0.125\n");
  ASSERT_TRUE(manager->GetInfo("data:sound/SFX/boom.wav", false, info));
  EXPECT_EQ(info.params.volume, 0.75f);  // cached
  manager->Refresh();
  EXPECT_EQ(manager->CacheSize(), 1u);
  ASSERT_TRUE(manager->GetInfo("data:sound/SFX/boom.wav", false, info));
  EXPECT_EQ(info.params.volume, 0.125f);
  Info root;
  ASSERT_TRUE(manager->GetInfo("data:sound", true, root));
  EXPECT_EQ(root.params.priority, 40);  // the root's entry stays as it was
}

// Lua compiles a whole file before running it, so the error in the second line also keeps the
// valid volume in the first from taking effect. Both values then come from the folder, 0.5 and 60,
// and GetInfo still succeeds, as fileWith checks.
TEST_F(SoundParameters, AFileThatFailsToRunIsInheritedWithOneTrace) {
  vr2test::ReportCapture reports;
  const Info info = fileWith("volume = 0.25\npriority = = 3\n");
  EXPECT_FALSE(info.ownFile);
  EXPECT_EQ(info.params.volume, 0.5f);
  EXPECT_EQ(info.params.priority, 60);
  int traced = 0;
  for (const std::string& line : reports.lines())
    traced += line.find("parameter file data:sound/SFX/case.lua failed to run") != std::string::npos;
  EXPECT_EQ(traced, 1);
}

TEST_F(SoundParameters, RandomSampleContainersAreMarked) {
  dir.write("sound/SFX/Hits/Hits.lua", "randSampContainer = 1\n");
  Info hits;
  ASSERT_TRUE(manager->GetInfo("data:sound/SFX/Hits", true, hits));
  EXPECT_TRUE(hits.randSampContainer);
  Info inside;
  ASSERT_TRUE(manager->GetInfo("data:sound/SFX/Hits/one.wav", false, inside));
  // Unlike volume or priority, this mark is not passed down from the folder to the sounds in it.
  EXPECT_FALSE(inside.randSampContainer);
}

TEST(SoundParamDestinations, ExtensionsSuitDestinations) {
  struct Case {
    const char* name;
    bool valid[7];  // destination types 0 to 6
  };
  // The ending after the last dot decides, in upper or lower case: the dot in a.b/ does not count,
  // and a name without an ending suits no destination. Type 6 takes none of these names.
  const Case cases[] = {
      {"BOOM.MP3", {true, true, false, false, false, false, false}},
      {"boom.wav", {true, true, true, true, false, false, false}},
      {"a.b/boom.AIF", {true, true, true, true, false, false, false}},
      {"boom.aiff", {true, true, true, true, false, false, false}},
      {"x.nmx", {false, false, false, false, true, true, false}},
      {"x", {false, false, false, false, false, false, false}},
      {"x.lua", {false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases)
    for (int dest = 0; dest < 7; ++dest)
      EXPECT_EQ(SoundParamManager::IsValidForDest(c.name, dest), c.valid[dest]) << c.name << " " << dest;
}

TEST(SoundParamTable, DescribesEveryParameterOnce) {
  bool seen[SoundParams::PRM_Count] = {};
  for (const SoundParamDesc& row : SoundParamManager_ParamDescTable) {
    // An ASSERT, because the type indexes seen below and a value past the end would write outside
    // the array.
    ASSERT_LT(row.type, SoundParams::PRM_Count);
    EXPECT_FALSE(seen[row.type]) << row.key;
    seen[row.type] = true;
    const bool scalar = row.kind <= SoundParams::VK_Float;
    // The inner != acts as an exclusive or: a scalar row names just one of the two fields, and a
    // row of another kind must not name just one.
    EXPECT_EQ(scalar, (row.intField != nullptr) != (row.floatField != nullptr)) << row.key;
  }
  const SoundParams defaults;
  EXPECT_EQ(defaults.priority, 1);
  EXPECT_EQ(defaults.loopCount, 0);
  EXPECT_EQ(defaults.envelope[4].distance, 4000.0f);
  EXPECT_FALSE(defaults.effects.EffectsAreValid());
  SoundParams::EffectContainer changed;
  // One number off its default, even this late in the equalizer, is enough for the effects to
  // count as valid.
  changed.point.equalizer[7] = 0.5f;
  EXPECT_TRUE(changed.EffectsAreValid());
  EXPECT_EQ(SoundParams::getSpecialVal<int32_t>(SoundParams::SV_NoLoopCountRand), -1);
  EXPECT_EQ(SoundParams::getSpecialVal<int32_t>(static_cast<SoundParams::SpecialValues>(5)), 1);
  EXPECT_EQ(SoundParams::getSpecialVal<float>(SoundParams::SV_None), 0.0f);
  float low = 0;
  float high = 0;
  SoundParams::getRange(SoundParams::RT_Volume, low, high);
  EXPECT_EQ(low, 0.01f);
  EXPECT_EQ(high, 1.0f);
  int32_t ilow = 0;
  int32_t ihigh = 0;
  // The integer form drops the fraction of the same range, so the lower bound 0.01 reads as 0.
  SoundParams::getRange(SoundParams::RT_Volume, ilow, ihigh);
  EXPECT_EQ(ilow, 0);
  EXPECT_EQ(ihigh, 1);
  // ihigh still holds 1 from the call before, so the 0 below shows that RT_None overwrites it.
  SoundParams::getRange(SoundParams::RT_None, ilow, ihigh);
  EXPECT_EQ(ihigh, 0);
}

}  // namespace

namespace {

TEST(SoundParamDeathTest, LookupsOutsideTheTablesAreProgramErrors) {
  // The threadsafe style starts the test program anew for each death test instead of carrying on
  // in a forked copy, so threads already running cannot upset the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No file reaches these: a parameter type past the set, a range or special value past the table.
  EXPECT_DEATH(
      {
        SoundParamSet set;
        set.set(SoundParams::PRM_Count);
      },
      "Assertion failed");
  EXPECT_DEATH(SoundParams::getSpecialVal<int32_t>(static_cast<SoundParams::SpecialValues>(9)), "Assertion failed");
  EXPECT_DEATH(
      {
        int32_t low = 0;
        int32_t high = 0;
        SoundParams::getRange(static_cast<SoundParams::RangeType>(21), low, high);
      },
      "Assertion failed");
}

}  // namespace
