#pragma once
// A ship model with joints and markers written by the model writer into a temporary data
// folder and loaded by the space-object statics with the render models installed, as the game
// loads them; the events' precaching is counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/view/rendermodel/rendermodel.h"
#include "game/world/sob/staticmodel_fixture.h"
#include "model/hierarchy/hierarchy_fixture.h"


inline VodMarker Marker(const std::string& name, float x, float y, float z) {
  VodMarker marker;
  marker.name = name;
  marker.parent = "Root";
  marker.position[0] = x, marker.position[1] = y, marker.position[2] = z;
  return marker;
}

inline VodMarkerCurve Curve(const std::string& channel, std::vector<std::array<float, 6>> keys) {
  VodMarkerCurve curve;
  curve.channel = channel;
  curve.keys = std::move(keys);
  return curve;
}

// Counts what the events' precaching asks of the effects and sound systems.
struct Precached {
  static inline int types = 0;
  static inline int lods = 0;
  static inline std::vector<std::string> sounds;
};

inline const char kEvents[] = R"(
effects = {
  animations = {
    { name = "Launch", length = 2, markers = { "Flag", "gun", "nothing" } },
    { name = "launch", length = 5 },
    { name = "Idle" },
    { name = "Throttle" },
    { name = "Low", parent = "throttle", minimum = 0, maximum = 0.5 },
    { name = "High", parent = "Throttle", minimum = 0.5, maximum = 1, loop = 1 },
  },
  events = {
    { { "anim", "Launch" }, { "fx", "a,b,c" } },
    { { "anim", "Launch" }, { "animtime", "0.25" }, { "fx", "a,b,c,d,e,f,g,h,i,j" }, { "sound", "boom" } },
  },
}
)";

class RenderModels : public StaticModelTest {
 protected:
  void SetUp() override {
    StaticModelTest::SetUp();
    WorldUpCalls world;
    renderModelFillUpCalls(world);
    setWorldUpCalls(world);
    RenderModelUpCalls calls;
    calls.precacheEffectType = [](const char*) { ++Precached::types; };
    calls.precacheEffectLOD = [](const char*) { ++Precached::lods; };
    calls.precacheSoundPatch = [](const char* path) { Precached::sounds.push_back(path); };
    setRenderModelUpCalls(calls);
    Precached::types = Precached::lods = 0;
    Precached::sounds.clear();
  }
  void TearDown() override {
    setRenderModelUpCalls({});
    StaticModelTest::TearDown();
  }

  // A ship of joints Root, Hull and Gun with the markers Flag (turning about z), Light,
  // "0Lamp" and Plain (whose scale curve drives nothing).
  static VodModel Ship() {
    VodModel model = Hull(1);
    model.joints = {Joint("Root", ""), Joint("Hull", "Root"), Joint("Gun", "Root")};
    VodMarker flag = Marker("Flag", 4, 5, 6);
    flag.curves = {Curve("Flag_rotateZ", {{0, 0, 1, 0, 1, 0}, {1, 1.5f, 1, 0, 1, 0}})};
    VodMarker plain = Marker("Plain", 0, 0, 0);
    plain.curves = {Curve("Plain_scaleX", {{0, 2, 1, 0, 1, 0}}), Curve("Plain_translateY", {{0, 7, 1, 0, 1, 0}})};
    model.markers = {flag, Marker("Light", 1, 0, 0), Marker("0Lamp", 0, 1, 0), plain};
    return model;
  }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) { WriteBytes("Ship", name, bytes); }

  const RenderModel* Load(SobStatic& ship) {
    if (!ship.LoadModel("")) return nullptr;
    return dynamic_cast<const RenderModel*>(ship.m_model->renderModel.get());
  }
};

// The offset of the key count that follows the channel name in the model's bytes.
inline size_t KeyCountAt(const std::vector<uint8_t>& bytes, const std::string& channel) {
  const auto at = std::search(bytes.begin(), bytes.end(), channel.begin(), channel.end());
  return static_cast<size_t>(at - bytes.begin()) + channel.size();
}

