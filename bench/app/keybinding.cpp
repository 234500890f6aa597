// Looking a key event up among 300 bindings: the list's linear findBind against a hash keyed by
// the event, the last key and the sorted held keys. Every lookup of the benchmark is checked to
// give the same binding both ways before timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/keybinding.h"

namespace {

struct Lookup {
  KeyEvent event;
  std::vector<int> keys;
};

// 300 bindings over one- to three-key combinations, as a large binding file has them.
void fill(KeyBindingList& list) {
  const int modifiers[] = {16, 17, 18};
  int id = 1;
  for (int key = 48; key < 48 + 100; ++key) {
    const int one[] = {key};
    list.bind(id % 76, INKE_KeyDown, 0, L"One", 1, one, id);
    ++id;
    const int two[] = {modifiers[key % 3], key};
    list.bind(id % 76, INKE_KeyDown, 0, L"Two", 2, two, id);
    ++id;
    const int three[] = {modifiers[key % 3], modifiers[(key + 1) % 3], key};
    list.bind(id % 76, INKE_KeyUp, 0, L"Three", 3, three, id);
    ++id;
  }
}

// Every key's down, repeat and up with and without a held modifier: most find nothing, as in play.
std::vector<Lookup> lookups() {
  std::vector<Lookup> all;
  for (int key = 1; key < 256; ++key) {
    for (KeyEvent event : {INKE_KeyDown, INKE_KeyRepeat, INKE_KeyUp}) {
      all.push_back({event, {key}});
      all.push_back({event, {17, key}});
    }
  }
  return all;
}

std::string hashKey(KeyEvent event, unsigned long count, const int* keys) {
  std::vector<int> held(keys, keys + count - 1);
  std::sort(held.begin(), held.end());
  std::string text = std::to_string(event) + ":" + std::to_string(keys[count - 1]);
  for (int key : held) text += "," + std::to_string(key);
  return text;
}

class Hashed {
 public:
  explicit Hashed(const KeyBindingList& list) {
    for (const auto& binding : list.bindings()) {
      m_map.emplace(hashKey(binding->event, binding->keys.size(), binding->keys.begin()), binding.get());
    }
  }
  KeyBinding* find(KeyEvent event, unsigned long count, const int* keys) const {
    auto it = m_map.find(hashKey(event, count, keys));
    return it == m_map.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string, KeyBinding*> m_map;
};

void checkSame(const KeyBindingList& list, const Hashed& hashed, const std::vector<Lookup>& all) {
  for (const Lookup& l : all) {
    if (list.findBind(l.event, l.keys.size(), l.keys.data()) != hashed.find(l.event, l.keys.size(), l.keys.data())) {
      std::abort();
    }
  }
}

void BM_FindBindLinear(benchmark::State& state) {
  KeyBindingList list;
  fill(list);
  const std::vector<Lookup> all = lookups();
  checkSame(list, Hashed(list), all);
  for (auto _ : state) {
    for (const Lookup& l : all) benchmark::DoNotOptimize(list.findBind(l.event, l.keys.size(), l.keys.data()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_FindBindLinear);

void BM_FindBindHashed(benchmark::State& state) {
  KeyBindingList list;
  fill(list);
  const Hashed hashed(list);
  const std::vector<Lookup> all = lookups();
  checkSame(list, hashed, all);
  for (auto _ : state) {
    for (const Lookup& l : all) benchmark::DoNotOptimize(hashed.find(l.event, l.keys.size(), l.keys.data()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_FindBindHashed);

}  // namespace
