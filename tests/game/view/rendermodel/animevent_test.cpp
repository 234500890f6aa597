/*
 * Checks how animation events are stored, picked by time and read. An event's parameters sit in an
 * AnimEventData; the container files it under its animation, and a trigger call hands the matching
 * events to a sink, which here notes their ids so that order and count can be compared. Parameter
 * reads go through an AnimEvent, which lays its own invalidations and the sink's variables over
 * the shared data. The context tests stand apart: they post mode changes to bound callbacks and
 * compare a shared log.
 */
#include "game/view/rendermodel/animevent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the "id" parameter of each event it is given.
class RecordingSink : public AnimEventSink {
 public:
  void onEvent(AnimEvent& event, AnimEventContext*) override {
    const char* id = event.findParam("id");
    // An event without an id is noted as "?", because a std::string must not be built from a null
    // pointer.
    seen.push_back(id != nullptr ? id : "?");
  }
  void detach() override {}
  // Variables are stored without the percent sign: the value "%where" is looked up as "where".
  void addVariable(const std::string& name, const std::string& value) { m_variables.emplace_back(name, value); }
  std::vector<std::string> seen;
};

// A null anim or animtime leaves that parameter out altogether, which is different from giving an
// empty value.
AnimEventData Event(const char* id, const char* anim, const char* time) {
  AnimEventData data;
  data.addParam("id", id);
  if (anim != nullptr) data.addParam("anim", anim);
  if (time != nullptr) data.addParam("animtime", time);
  return data;
}

// A callback that answers a fixed value and notes its calls.
class Note : public Callback::Obj1wRetInternal<bool, AnimEventContext::ModeChange> {
 public:
  Note(std::string name, bool stay, std::vector<std::string>& log) : m_name(std::move(name)), m_stay(stay), m_log(log) {}
  bool Do(AnimEventContext::ModeChange change) const override {
    // The log entry is the name followed by the mode's number, so "A2" is callback A receiving
    // Stop and "C0" is C receiving Show.
    m_log.push_back(m_name + std::to_string(static_cast<int>(change)));
    return m_stay;
  }

 private:
  std::string m_name;
  bool m_stay;
  // Held by reference, so the log must outlive the callback; it can still be appended to from the
  // const Do.
  std::vector<std::string>& m_log;
};

AnimEventContext::Callback Bound(const std::string& name, bool stay, std::vector<std::string>& log) {
  AnimEventContext::Callback callback;
  callback.Bind(new Note(name, stay, log));
  return callback;
}

}  // namespace

TEST(AnimEventContainer, NamesOfOneAnimationInAnyCaseShareIt) {
  AnimEventContainer events;
  events.addEvent(Event("upper", "Launch", "0.5"));
  events.addEvent(Event("lower", "launch", "0.25"));
  ASSERT_EQ(events.getAnimations().size(), 1u);
  EXPECT_EQ(events.getAnimations()[0].name, "launch");
  RecordingSink sink;
  events.triggerEvents("LAUNCH", 0.0f, 1.0f, &sink, nullptr);
  EXPECT_EQ(sink.seen, (std::vector<std::string>{"lower", "upper"}));
}

TEST(AnimEventContainer, WithoutAnimOrAnimtimeTheEmptyNameAndAmbient) {
  AnimEventContainer events;
  events.addEvent(Event("plain", nullptr, nullptr));
  events.addEvent(Event("timed", nullptr, "0.5"));
  const AnimEventContainer::Animation* animation = events.findAnimation("");
  ASSERT_NE(animation, nullptr);
  ASSERT_EQ(animation->events.size(), 2u);
  // A missing animtime is stored as -1, which marks the event as ambient and sorts it ahead of the
  // one at 0.5.
  EXPECT_EQ(animation->events[0].time, -1.0f);
  RecordingSink sink;
  events.triggerAmbientEvents("", &sink, nullptr);
  EXPECT_EQ(sink.seen, std::vector<std::string>{"plain"});
  // A null sink and an unknown animation name are both tolerated and deliver nothing, so the count
  // stays at 1.
  events.triggerAmbientEvents("", nullptr, nullptr);
  events.triggerAmbientEvents("missing", &sink, nullptr);
  EXPECT_EQ(sink.seen.size(), 1u);
}

TEST(AnimEventContainer, DeliveryRanges) {
  AnimEventContainer events;
  // The id equals the time, so the expected lists read as times. They are added out of order to
  // show the sorting, and the one at -1 turns up in no range.
  for (const char* time : {"0.05", "0.5", "0.95", "0.25", "-1", "1", "0"}) events.addEvent(Event(time, "a", time));
  struct Case {
    const char* what;
    float t0, t1;
    std::vector<std::string> expected;
  };
  // A start later than the end means the animation looped: 0.9 to 0.1 delivers 0.9 to 1 first,
  // then 0 to 0.1. Since both ends are included, the event at 0.5 comes in the range ending there
  // and again in the one starting there.
  const Case cases[] = {
      {"wrapped through the end", 0.9f, 0.1f, {"0.95", "1", "0", "0.05"}},
      {"equal times deliver nothing", 0.5f, 0.5f, {}},
      {"both ends included", 0.25f, 0.5f, {"0.25", "0.5"}},
      {"the next range shares the end", 0.5f, 0.75f, {"0.5"}},
      {"ascending time order", 0.0f, 1.0f, {"0", "0.05", "0.25", "0.5", "0.95", "1"}},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    events.triggerEvents("A", c.t0, c.t1, &sink, nullptr);
    EXPECT_EQ(sink.seen, c.expected) << c.what;
  }
}

TEST(AnimEventContainer, LongNamesAreKeptWhole) {
  // Names differing only past their 256th character are two animations.
  const std::string stem(300, 'x');
  AnimEventContainer events;
  const std::string first = stem + "A", second = stem + "B";
  events.addEvent(Event("1", first.c_str(), "0.5"));
  events.addEvent(Event("2", second.c_str(), "0.5"));
  EXPECT_EQ(events.getAnimations().size(), 2u);
  RecordingSink sink;
  events.triggerEvents((stem + "b").c_str(), 0.0f, 1.0f, &sink, nullptr);
  EXPECT_EQ(sink.seen, std::vector<std::string>{"2"});
}

TEST(AnimEvent, InvalidatedParametersReadAsNullForThatDeliveryOnly) {
  AnimEventData data;
  data.addParam("fx", "spark");
  data.addParam("fx", "second");
  AnimEvent first(nullptr, data);
  EXPECT_STREQ(first.findParam("fx"), "spark");
  // Invalidation goes by name: the second "fx" does not step in for the first. The mark is kept in
  // the AnimEvent, so a new event over the same data reads "spark" again.
  first.invalidateParam("fx");
  EXPECT_EQ(first.findParam("fx"), nullptr);
  first.invalidateParam("absent");
  AnimEvent again(nullptr, data);
  EXPECT_STREQ(again.findParam("fx"), "spark");
  EXPECT_EQ(again.findParam("absent"), nullptr);
}

TEST(AnimEvent, ParametersFromIndex32OnStayReadable) {
  AnimEventData data;
  for (int i = 0; i < 40; ++i) data.addParam(("p" + std::to_string(i)).c_str(), std::to_string(i).c_str());
  AnimEvent event(nullptr, data);
  // Index 31 is the last one invalidation reaches; for 32 and above the call has no effect and the
  // value stays readable.
  event.invalidateParam("p31");
  event.invalidateParam("p32");
  event.invalidateParam("p39");
  EXPECT_EQ(event.findParam("p31"), nullptr);
  EXPECT_STREQ(event.findParam("p32"), "32");
  EXPECT_STREQ(event.findParam("p39"), "39");
}

TEST(AnimEvent, PercentValuesReadTheSinksVariables) {
  AnimEventData data;
  data.addParam("marker", "%where");
  data.addParam("other", "%none");
  RecordingSink sink;
  AnimEvent withoutVariables(&sink, data);
  EXPECT_EQ(withoutVariables.findParam("marker"), nullptr);
  sink.addVariable("where", "Nose");
  // A variable with an empty value reads as null, just like one that is not defined.
  sink.addVariable("none", "");
  AnimEvent event(&sink, data);
  EXPECT_STREQ(event.findParam("marker"), "Nose");
  EXPECT_EQ(event.findParam("other"), nullptr);
}

TEST(AnimEventData, LookupsFindTheFirstOccurrence) {
  AnimEventData data;
  data.addParam("a", "1");
  data.addParam("b", "2");
  data.addParam("a", "3");
  EXPECT_EQ(data.findParamIndex("a"), 0);
  EXPECT_EQ(data.findParamIndex("b"), 1);
  EXPECT_EQ(data.findParamIndex("c"), -1);
  EXPECT_STREQ(data.findParam("a"), "1");
  // The repeated "a" is kept at index 2, but only access by index reaches it. An index past the
  // end gives an empty string, whereas a lookup of an unknown name gives null.
  EXPECT_STREQ(data.getParamValue(2), "3");
  EXPECT_STREQ(data.getParamValue(9), "");
  AnimEventData copy = data;
  data.clearParams();
  EXPECT_EQ(data.findParam("a"), nullptr);
  EXPECT_STREQ(copy.findParam("b"), "2");
}

TEST(AnimEventContext, ACallbackAnsweringFalseIsDroppedAndTheLastStillRuns) {
  std::vector<std::string> log;
  AnimEventContext context;
  context.Bind(Bound("A", false, log));
  context.Bind(Bound("B", true, log));
  context.Bind(Bound("C", true, log));
  context.Post(AnimEventContext::Stop);
  // When A answers false, the last callback, C, moves into its slot and must run there before the
  // loop goes on to B, otherwise C would miss this post. The new order C, B then holds for the
  // next post.
  EXPECT_EQ(log, (std::vector<std::string>{"A2", "C2", "B2"}));
  EXPECT_EQ(context.size(), 2u);
  log.clear();
  context.Post(AnimEventContext::Show);
  EXPECT_EQ(log, (std::vector<std::string>{"C0", "B0"}));
  context.Clear();
  EXPECT_EQ(context.size(), 0u);
}
