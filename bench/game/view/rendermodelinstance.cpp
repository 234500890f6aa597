// The per-frame update of render-model instances: 500 instances, each running two looping
// effect animations with timed events and a keyframed marker, advanced one frame per
// iteration. The events go to a sink that only reads them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/iff.h"
#include "core/streams/ramstream.h"
#include "game/view/rendermodel/rendermodel.h"
#include "game/view/rendermodel/rendermodelinstance.h"
#include "model/mesh/vodwriter.h"

namespace {

// Builds one render model in memory from a written-out description and an event script, then times
// how long many instances sharing it take to advance by one frame. The markers come in through the
// IFF handlers and the animations and events through a temporary script file, so both loads must
// finish before an instance is given the model. Time runs on across iterations, so the looping
// animations keep meeting their events.
constexpr int kInstances = 500;

const char kEvents[] = R"(
effects = {
  animations = {
    { name = "Spin", length = 2, loop = 1, markers = { "Flag" } },
    { name = "Blink", length = 0.5, loop = 1, markers = { "Lamp" } },
  },
  events = {
    { { "anim", "Spin" }, { "animtime", "0.25" }, { "fx", "spark" } },
    { { "anim", "Spin" }, { "animtime", "0.75" }, { "fx", "spark" } },
    { { "anim", "Blink" }, { "animtime", "0.5" }, { "sound", "blip" } },
  },
}
)";

class ReadingSink : public AnimEventSink {
 public:
  void onEvent(AnimEvent& event, AnimEventContext*) override { benchmark::DoNotOptimize(event.getData().getParamCount()); }
  void detach() override {}
};

int handleDTRM(IFF* iff, IFFChunk*, void* model, void*) {
  RenderModel::addParseHandlers(*iff, static_cast<RenderModel*>(model));
  // The handlers must be registered before this nested parse, which reads the chunks inside the
  // form with them.
  return iff->parse();
}

// A model of two markers, each turning about z, read through the model file's marker forms.
std::unique_ptr<RenderModel> makeModel() {
  VodModel description;
  // These names repeat the markers listed in kEvents, so a rename has to be made in both places.
  for (const char* name : {"Flag", "Lamp"}) {
    VodMarker marker;
    marker.name = name;
    VodMarkerCurve curve;
    curve.channel = std::string(name) + "_rotateZ";
    // The first and last keys differ only in their first number, so the curve ends as it began.
    curve.keys = {{0, 0, 1, 0, 1, 0}, {0.5f, 1, 1, 0, 1, 0}, {1, 0, 1, 0, 1, 0}};
    marker.curves = {curve};
    description.markers.push_back(marker);
  }
  std::vector<uint8_t> bytes = vodBytes(description);
  auto model = std::make_unique<RenderModel>(nullptr);
  RamStream stream;
  stream.Attach(bytes.data(), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  IFF iff;
  iff.attach(&stream);
  iff.addHandler(IFFId("DTRM"), IFF_FORM, handleDTRM, model.get(), nullptr, 0);
  iff.parse();
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "vr2_bench_rendermodel.events";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before loadEvents opens it.
  std::ofstream(path) << kEvents;
  model->loadEvents(path.string().c_str());
  std::filesystem::remove(path);
  return model;
}

void BM_RenderModelInstanceUpdate(benchmark::State& state) {
  const std::unique_ptr<RenderModel> model = makeModel();
  // Without both markers and both animations the loop would time nearly empty updates, so the run
  // is reported as failed instead.
  if (model->getMarkerCount() != 2 || model->getEffectAnimationCount() != 2) {
    state.SkipWithError("the benchmark's model did not load");
    return;
  }
  std::vector<std::unique_ptr<RenderModelInstance>> instances;
  for (int i = 0; i < kInstances; ++i) {
    instances.push_back(std::make_unique<RenderModelInstance>(new ReadingSink));
    instances.back()->setRenderModel(model.get());
    // Staggered starts, so the events fall in different frames.
    instances.back()->startEffectAnimation("Spin", static_cast<float>(i) * 0.001f);
    instances.back()->startEffectAnimation("Blink", static_cast<float>(i) * 0.002f);
  }
  // Starts past the latest staggered start, 499 * 0.002 = 0.998, so both animations of every
  // instance have begun by the first timed update.
  float t = 1.0f;
  for (auto _ : state) {
    t += 1.0f / 30.0f;
    for (auto& instance : instances) instance->update(nullptr, t, 1.0f / 30.0f);
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_RenderModelInstanceUpdate);

}  // namespace
