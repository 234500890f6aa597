// The element tree's own costs. Loading a description of 2,000 elements through our Lua 4.0
// state and the element factory, against running the same text alone in our state and in
// Debian's lua5.1 (each iteration a new process; its start-up alone is the last row): the
// interpreter's share of a screen's load. Drawing a tree of 1,000 filled elements of which 900
// lie outside the clip, against a naive walk that draws every element's background.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "lua/luaconfig.h"
#include "support/temp_dir.h"
#include "support/ui/fake_ui.h"
#include "ui/elements/frame.h"
#include "ui/render/renderuiprim.h"

namespace {

using vr2test::CountingProxy;

/// Root = a frame of 40 frames of 49 elements each: 2,000 elements below the root.
std::string Description() {
  std::string text = "Root = { name = 'root', size = {800, 600};\n";
  for (int group = 0; group < 40; ++group) {
    text += "  { type = 'Frame', name = 'group" + std::to_string(group) + "', position = {" +
            std::to_string(group % 8 * 100) + ", " + std::to_string(group / 8 * 100) +
            "}, size = {100, 100}, marginWidth = 2, marginHeight = 2;\n";
    for (int i = 0; i < 49; ++i) {
      text += "    { type = 'Frame', name = 'item" + std::to_string(i) + "', position = {" + std::to_string(i % 7 * 13) +
              ", " + std::to_string(i / 7 * 13) + "}, size = {12, 12}, backgroundColor = {20, 40, 60, 255}," +
              " borderColor = {200, 200, 200, 255}, onMouseClicked = 'clicked = " + std::to_string(i) + "' },\n";
    }
    text += "  },\n";
  }
  return text + "}\n";
}

void BM_LoadDescriptionThroughTheFactory(benchmark::State& state) {
  const std::string text = Description();
  for (auto _ : state) {
    LuaConfig lua("");
    lua.RunBuffer(text.data(), text.size());
    lua.PushTable("Root");
    std::unique_ptr<UI::NewFrame> root(new UI::NewFrame(lua));
    lua.PopTable();
    benchmark::DoNotOptimize(root->m_children.size());
  }
}

void BM_LoadDescriptionLuaOnly(benchmark::State& state) {
  const std::string text = Description();
  for (auto _ : state) {
    LuaConfig lua("");
    benchmark::DoNotOptimize(lua.RunBuffer(text.data(), text.size()));
  }
}

void runLua51(benchmark::State& state, const std::string& text) {
  const char* binary = "/usr/bin/lua5.1";
  if (access(binary, X_OK) != 0) {
    state.SkipWithError("lua5.1 is not installed");
    for (auto _ : state) {
    }
    return;
  }
  const vr2test::TempDir dir;
  const std::string file = dir.write("description.lua", text).string();
  const std::string command = std::string(binary) + " " + file + " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("lua5.1 failed");
  }
}

void BM_LoadDescriptionLua51(benchmark::State& state) { runLua51(state, Description()); }
void BM_Lua51StartUpOnly(benchmark::State& state) { runLua51(state, "local x = 1\n"); }

/// 1,000 filled 10 x 10 children: the first 100 inside (0, 0, 200, 100), the rest far right.
std::unique_ptr<UI::NewFrame> DrawTree() {
  auto root = std::make_unique<UI::NewFrame>(nullptr, "root");
  root->Resize(800, 600);
  for (int i = 0; i < 1000; ++i) {
    auto* child = new UI::NewFrame(root.get(), nullptr);
    child->Resize(10, 10);
    child->m_backgroundColor = {20, 40, 60, 255};
    if (i < 100)
      child->Move(i % 10 * 20, i / 10 * 10);
    else
      child->Move(400 + i % 20 * 19, (i / 20) % 50 * 11);
  }
  return root;
}

void BM_DrawTreeMostlyClipped(benchmark::State& state) {
  CountingProxy proxy;
  RenderUIPrim::SetRenderProxy(&proxy);
  auto root = DrawTree();
  const Rect_i clip(0, 0, 200, 100);
  for (auto _ : state) root->Draw2({0, 0}, clip);
  RenderUIPrim::SetRenderProxy(nullptr);
  state.counters["primitives/frame"] = static_cast<double>(proxy.primitives) / static_cast<double>(state.iterations());
}

void BM_DrawTreeNaiveWalk(benchmark::State& state) {
  CountingProxy proxy;
  RenderUIPrim::SetRenderProxy(&proxy);
  auto root = DrawTree();
  const Rect_i screen(0, 0, 800, 600);
  for (auto _ : state) {
    for (UI::InterfaceElement* child : root->m_children) {
      const Rect_i r(child->m_position.x, child->m_position.y, child->m_size.width, child->m_size.height);
      child->DrawBackground(r, screen);
    }
  }
  RenderUIPrim::SetRenderProxy(nullptr);
  state.counters["primitives/frame"] = static_cast<double>(proxy.primitives) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_LoadDescriptionThroughTheFactory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDescriptionLuaOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDescriptionLua51)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua51StartUpOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTreeMostlyClipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTreeNaiveWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
