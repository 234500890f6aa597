/*
 * Follows one RenderModelInstance through its life: starting, advancing and stopping effect
 * animations, running external updates, and answering for marker and joint transforms. The fixture
 * loads a ship with an events script and gives the instance a sink that writes to a journal. For
 * each event with an id, the sink binds a callback to the event's context, so later mode changes
 * land in the same journal. The order of its lines is what many tests compare. Time is passed in
 * by hand, so a run's position follows from its start time and length.
 */
#include "game/view/rendermodel/rendermodelinstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/view/rendermodel/rendermodel_fixture.h"
#include "game/view/upcalls.h"
#include "game/view/visuals/eventsink.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"
#include "support/allocation_counters.h"

namespace {

// Notes every event ("id" and the normalised time it stands at) and every mode change the
// contexts of the events it was given report.
struct Journal {
  std::vector<std::string> lines;
};

// Stays bound to an event's context after the event was delivered, and so reports what later
// becomes of the run that sent it.
class StopNote : public Callback::Obj1wRetInternal<bool, AnimEventContext::ModeChange> {
 public:
  StopNote(std::string id, Journal& journal) : m_id(std::move(id)), m_journal(journal) {}
  bool Do(AnimEventContext::ModeChange change) const override {
    // The mode is written as its number; in these tests mode 2 arrives when a run is stopped or
    // comes to its end.
    m_journal.lines.push_back(m_id + " mode " + std::to_string(static_cast<int>(change)));
    return true;
  }

 private:
  std::string m_id;
  // Held by reference, so the journal has to outlive every bound callback, including those called
  // while the instance is being destroyed.
  Journal& m_journal;
};

class JournalSink : public AnimEventSink {
 public:
  explicit JournalSink(Journal& journal) : m_journal(journal) {}
  ~JournalSink() override { m_journal.lines.push_back("sink deleted"); }
  void onEvent(AnimEvent& event, AnimEventContext* context) override {
    const char* id = event.findParam("id");
    m_journal.lines.push_back(std::string("event ") + (id != nullptr ? id : "?"));
    // An event without an id is noted as "?" and gets no callback, since its mode lines could not
    // be told apart.
    if (context != nullptr && id != nullptr) {
      AnimEventContext::Callback callback;
      callback.Bind(new StopNote(id, m_journal));
      context->Bind(callback);
    }
  }
  void detach() override {}

 private:
  Journal& m_journal;
};

// The value returned from update decides its fate: true keeps it for the next frame, false makes
// the instance delete it.
class NoteUpdate : public RenderModelInstance::ExtUpdate {
 public:
  NoteUpdate(std::string name, bool stay, Journal& journal) : m_name(std::move(name)), m_stay(stay), m_journal(journal) {}
  ~NoteUpdate() override { m_journal.lines.push_back(m_name + " deleted"); }
  bool update() override {
    m_journal.lines.push_back(m_name);
    return m_stay;
  }

 private:
  std::string m_name;
  bool m_stay;
  Journal& m_journal;
};

// Launch lasts 2 seconds, so its events at 0.25 and 0.75 fall 0.5 and 1.5 seconds after the start;
// events without an animtime come at the start itself. Low and High share the bound 0.5 on
// purpose, so that one value can lie in both ranges.
const char kInstanceEvents[] = R"(
effects = {
  animations = {
    { name = "Launch", length = 2, markers = { "Flag" } },
    { name = "Idle", markers = { "Flag" } },
    { name = "Throttle" },
    { name = "Low", parent = "Throttle", minimum = 0, maximum = 0.5 },
    { name = "High", parent = "Throttle", minimum = 0.5, maximum = 1 },
    { name = "Spin", length = 1, loop = 1, markers = { "Flag" } },
  },
  events = {
    { { "anim", "Launch" }, { "id", "start" } },
    { { "anim", "Launch" }, { "animtime", "0.25" }, { "id", "quarter" } },
    { { "anim", "Launch" }, { "animtime", "0.75" }, { "id", "three quarters" } },
    { { "anim", "Idle" }, { "id", "idle" } },
    { { "anim", "Low" }, { "id", "low" } },
    { { "anim", "High" }, { "id", "high" } },
  },
}
)";

class Instances : public RenderModels {
 protected:
  void SetUp() override {
    RenderModels::SetUp();
    VodModel ship = Ship();
    // Each of the two joints gets its own offset on its own axis, so a transform taken from the
    // wrong joint shows up at once.
    ship.joints[1].position[0] = 3.0f;
    ship.joints[2].position[1] = 5.0f;
    Write("KUS", vodBytes(ship));
    dir.write("Ship/KUS/KUS.events", kInstanceEvents);
    static_ = std::make_unique<SobStatic>("KUS", SobType::Ship);
    model = Load(*static_);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->getEffectAnimationCount(), 6);
    // The instance takes ownership of the sink and deletes it in its destructor.
    instance = std::make_unique<RenderModelInstance>(new JournalSink(journal));
    instance->setRenderModel(model);
  }
  void TearDown() override {
    // The instance goes first because it points at the model that static_ owns.
    instance.reset();
    static_.reset();
    RenderModels::TearDown();
  }

  std::vector<float> StartTimes() const {
    std::vector<float> times;
    // Start times are listed in the order of the runs, which tells two runs of the same animation
    // apart.
    for (const auto& run : instance->getAnimationList().getAnimations()) times.push_back(run.start);
    return times;
  }
  std::vector<std::string> Running() const {
    std::vector<std::string> names;
    for (const auto& run : instance->getAnimationList().getAnimations()) names.push_back(run.animation->name);
    return names;
  }
  matrix4 Flag() const {
    matrix4 out;
    instance->getMarkerTransform(0, out);
    return out;
  }

  // Declared ahead of the instance, so it is destroyed after it and can still take the lines
  // written during destruction.
  Journal journal;
  std::unique_ptr<SobStatic> static_;
  const RenderModel* model = nullptr;
  std::unique_ptr<RenderModelInstance> instance;
};

}  // namespace

TEST_F(Instances, MarkersStartAtTheirRestTransforms) {
  matrix4 rest;
  model->getMarkerTransform(0, rest);
  // Before any animation runs, the marker has its rest transform, not the keyframed pose, which
  // would put it at the origin.
  EXPECT_EQ(Flag(), rest);
  EXPECT_EQ(Flag().GetRow(3), vector3(4, 5, 6));
  matrix4 out;
  instance->getMarkerTransform(-1, out);
  EXPECT_EQ(out, matrix4::ident);
}

TEST_F(Instances, OneAnimationStartedTwiceRunsTwice) {
  instance->startEffectAnimation("launch", 10.0f);
  instance->startEffectAnimation("LAUNCH", 11.0f);
  EXPECT_EQ(StartTimes(), (std::vector<float>{10.0f, 11.0f}));
  // Each stop ends one run, the oldest of that name: the run started at 10 goes and the one
  // started at 11 stays. Stopping with no run left, or with an unknown name, does nothing.
  instance->stopEffectAnimation("Launch");
  EXPECT_EQ(StartTimes(), std::vector<float>{11.0f});
  instance->stopEffectAnimation("Launch");
  instance->stopEffectAnimation("Launch");
  instance->stopEffectAnimation("nothing");
  EXPECT_TRUE(StartTimes().empty());
}

TEST_F(Instances, ARunDeliversItsEventsAndEndsWithStop) {
  instance->startEffectAnimation("Launch", 10.0f);
  // The event at the start is delivered by startEffectAnimation itself, before any update.
  EXPECT_EQ(journal.lines, std::vector<std::string>{"event start"});
  journal.lines.clear();
  // One second into a run of two gives the normalised time 0.5, past the event at 0.25 but short
  // of the one at 0.75.
  instance->update(nullptr, 11.0f, 1.0f);
  EXPECT_EQ(journal.lines, std::vector<std::string>{"event quarter"});
  // The marker mover put Flag at its pose of normalised time 0.5.
  matrix4 half;
  model->getMarkerTransform(0, 0.5f, half);
  EXPECT_EQ(Flag(), half);
  journal.lines.clear();
  // An earlier or equal time changes nothing.
  instance->update(nullptr, 10.5f, 0.0f);
  instance->update(nullptr, 11.0f, 0.0f);
  EXPECT_TRUE(journal.lines.empty());
  EXPECT_EQ(Flag(), half);
  // The time is now 2.5 seconds into a run of 2. The event still due is delivered first; then each
  // event's callback hears of the end, in the order of delivery, and the run is removed.
  instance->update(nullptr, 12.5f, 1.5f);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"event three quarters", "start mode 2", "quarter mode 2",
                                                      "three quarters mode 2"}));
  EXPECT_TRUE(StartTimes().empty());
  // Finished by the event trigger: the marker mover never saw the end pose.
  EXPECT_EQ(Flag(), half);
}

TEST_F(Instances, ARunOfNoLengthDeliversItsAmbientEventsAndEndsAtItsFirstUpdate) {
  instance->startEffectAnimation("Idle", 3.0f);
  EXPECT_EQ(journal.lines, std::vector<std::string>{"event idle"});
  const matrix4 before = Flag();
  // This update stands at the start time and brings no progress, so the run survives it; the first
  // later time ends it.
  instance->update(nullptr, 3.0f, 0.0f);
  EXPECT_EQ(StartTimes(), std::vector<float>{3.0f});
  instance->update(nullptr, 3.5f, 0.5f);
  EXPECT_TRUE(StartTimes().empty());
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"event idle", "idle mode 2"}));
  EXPECT_EQ(Flag(), before);
}

TEST_F(Instances, ALoopingRunKeepsGoingPastItsLength) {
  instance->startEffectAnimation("Spin", 0.0f);
  instance->update(nullptr, 2.5f, 2.5f);
  EXPECT_EQ(Running(), std::vector<std::string>{"Spin"});
  matrix4 pose;
  // The pose is asked for at 2.5, not at the remainder 0.5, so the instance hands the marker
  // curves a time that is not wrapped to the length.
  model->getMarkerTransform(0, 2.5f, pose);
  EXPECT_EQ(Flag(), pose);
}

TEST_F(Instances, AVariableRunsTheChildrenWhoseRangeHoldsItsValue) {
  // Both ends of a range belong to it, so 0.5 starts Low (0 to 0.5) and High (0.5 to 1) alike.
  instance->setEffectVariable("throttle", 0.5f, 1.0f);
  EXPECT_EQ(Running(), (std::vector<std::string>{"Low", "High"}));
  // At 0.7 only Low is stopped. High keeps its start time of 1, which shows that a child still in
  // range is left running and not started anew.
  instance->setEffectVariable("Throttle", 0.7f, 2.0f);
  EXPECT_EQ(Running(), std::vector<std::string>{"High"});
  EXPECT_EQ(StartTimes(), std::vector<float>{1.0f});
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"event low", "event high", "low mode 2"}));
  // A value outside both ranges stops whatever still runs.
  instance->setEffectVariable("Throttle", 2.0f, 3.0f);
  EXPECT_TRUE(Running().empty());
  instance->setEffectVariable("nothing", 0.5f, 3.0f);
  EXPECT_TRUE(Running().empty());
}

TEST_F(Instances, AFinishedExternalUpdateGivesItsPlaceToTheLastInTheSameFrame) {
  instance->addExtUpdate(new NoteUpdate("A", false, journal));
  instance->addExtUpdate(new NoteUpdate("B", true, journal));
  instance->addExtUpdate(new NoteUpdate("C", true, journal));
  instance->update(nullptr, 1.0f, 1.0f);
  // A finishes and is deleted, the last entry C moves into its place and is updated there in the
  // same frame, and then B follows. Nothing is skipped, but the order changes for good, as the
  // next frame shows.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"A", "A deleted", "C", "B"}));
  EXPECT_EQ(instance->getExtUpdateCount(), 2u);
  journal.lines.clear();
  instance->update(nullptr, 2.0f, 1.0f);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"C", "B"}));
}

TEST_F(Instances, JointIdsGiveTheJointsCurrentTransforms) {
  HierarchyDynamic dynamic;
  // The dynamic hierarchy is built from the model's static one before it is handed over, so that
  // each static joint has a counterpart to be found by.
  dynamic.mirrorStatic(model->getHierarchy());
  instance->setHierarchy(&dynamic);
  const int markers = model->getMarkerCount();
  const HierarchyJoint* third = model->getHierarchy()->getJointList()[2];
  matrix4 out;
  // Ids from the marker count upwards mean joints, so markers + 2 is the third joint. Its position
  // (0, 5, 0) is the offset set in SetUp, without the 3 of the second joint.
  instance->getMarkerTransform(markers + 2, out);
  EXPECT_EQ(out, dynamic.findStackByStatic(third)->transform);
  EXPECT_EQ(out.GetRow(3), vector3(0, 5, 0));
  // The model has three joints, so this id is one past the last and gives the identity.
  instance->getMarkerTransform(markers + 3, out);
  EXPECT_EQ(out, matrix4::ident);
  EXPECT_EQ(model->findMarker("Gun"), markers + 2);
}

TEST_F(Instances, WithoutAModelNothingRuns) {
  RenderModelInstance bare(nullptr);
  // Neither a model nor a sink is present, and each call has to return without touching either.
  bare.startEffectAnimation("Launch", 0.0f);
  bare.setEffectVariable("Throttle", 0.5f, 0.0f);
  bare.stopEffectAnimation("Launch");
  EXPECT_FALSE(bare.hasEffectAnimation("Launch"));
  EXPECT_TRUE(bare.getAnimationList().getAnimations().empty());
  matrix4 out;
  bare.getMarkerTransform(0, out);
  EXPECT_EQ(out, matrix4::ident);
  EXPECT_TRUE(instance->hasEffectAnimation("spin"));
  EXPECT_FALSE(instance->hasEffectAnimation("0Spin"));
}

TEST_F(Instances, DestroyingDeletesTheUpdatesAndSinkThenStopsTheRuns) {
  instance->startEffectAnimation("Launch", 0.0f);
  instance->addExtUpdate(new NoteUpdate("A", true, journal));
  // Drops the "event start" line, so that only what destruction writes is compared.
  journal.lines.clear();
  instance.reset();
  // The runs are stopped last, when the sink is already gone. A bound callback must therefore not
  // rely on the sink; StopNote holds the journal instead.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"A deleted", "sink deleted", "start mode 2"}));
}

TEST_F(Instances, AnUpdateAllocatesNothing) {
  // A sink that only reads its events, so that what is counted is the instance's own work.
  class Reader : public AnimEventSink {
   public:
    void onEvent(AnimEvent& event, AnimEventContext*) override { seen += event.getData().getParamCount() > 0 ? 1 : 0; }
    void detach() override {}
    int seen = 0;
  };
  auto* reader = new Reader;
  // The fixture's first instance is destroyed here and writes its last lines to the journal, which
  // this test does not read.
  instance = std::make_unique<RenderModelInstance>(reader);
  instance->setRenderModel(model);
  instance->startEffectAnimation("Spin", 0.0f);
  instance->startEffectAnimation("Launch", 0.0f);
  // A first update outside the counted stretch lets buffers grow to their working size.
  instance->update(nullptr, 0.01f, 0.01f);
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  // The frames run from 0.02 to 2.49 seconds, so the end of Launch at 2 seconds and the removal of
  // its run fall within the counted stretch.
  for (int frame = 2; frame < 250; ++frame) instance->update(nullptr, 0.01f * static_cast<float>(frame), 0.01f);
  // Counting stops before the checks, since Running builds a vector of strings and would be
  // counted too.
  vr2test::g_countAllocations = false;
  // Launch delivered its timed events (a frame ending on an event's time and the next one
  // starting there both deliver it) and ended after 2 seconds.
  EXPECT_GE(reader->seen, 3);
  EXPECT_EQ(Running(), std::vector<std::string>{"Spin"});
#if VR2_COUNT_ALLOCATIONS
  // The counter is compared only in builds that count allocations; the other checks hold in every
  // build.
  EXPECT_EQ(vr2test::g_allocations, 0);
#endif
}

// An effect placed between two markers of its own object: midway, as long as half their distance.
TEST_F(Instances, AnEffectBetweenTwoOfItsObjectsMarkersSitsMidwayWithHalfTheDistance) {
  // The lambdas below capture nothing, so what they receive has to go into static variables.
  static matrix4 s_transform;
  static float s_length;
  // No distance is negative, so -1 would remain visible if the length were never set.
  s_length = -1.0f;
  EffectsUpCalls fx;
  fx.managerRunning = [] { return true; };
  fx.objectIsDead = [](EffectHandle) { return false; };
  fx.objectSetTransform = [](EffectHandle, const matrix4& m) { s_transform = m; };
  fx.objectSetLength = [](EffectHandle, float length) { s_length = length; };
  setEffectsUpCalls(fx);
  AnimEventData data;
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"fx_other", "self"}, {"fx_othermarker", "Flag"}, {"fx_transform", "Between"}, {"fx_length", "distance"}})
    data.addParam(name, value);
  AnimEvent event(nullptr, data);
  // No object: the markers stand in the model's own space, Light at (1, 0, 0) and Flag at (4, 5, 6).
  RenderModelFXUpdate update(nullptr);
  // With fx_other set to "self" the second marker is looked up on this same instance: Light is the
  // effect's own marker and Flag the other end.
  update.setup(instance.get(), event, EffectHandle(7), model->findMarker("Light"));
  EXPECT_TRUE(update.update());
  // The up-calls are global, so they are emptied again before other tests run.
  setEffectsUpCalls({});
  // Midway between (1, 0, 0) and (4, 5, 6) is (5 / 2, 5 / 2, 6 / 2).
  EXPECT_EQ(s_transform.GetRow(3), vector3(2.5f, 2.5f, 3.0f));
  // The markers differ by (3, 5, 6), and 9 + 25 + 36 = 70, so the distance is the root of 70 and
  // the effect gets half of it.
  EXPECT_FLOAT_EQ(s_length, std::sqrt(70.0f) / 2.0f);
}
