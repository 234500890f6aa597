#pragma once
// The recording fake of the rendering table, installed for one benchmark run: the state calls
// answer without keeping a record (as cheap as a driver's would be), and the benchmark fills the
// drawing slots it counts. The table the program had is put back when the fake goes.

#include "render/core.h"
#include "support/render/rndrecorder.h"

namespace vr2bench {

class FakeRenderTable {
 public:
  /// fill sets the slots to count on the recording table before it is installed.
  explicit FakeRenderTable(void (*fill)(rndTable&)) : m_recorder(m_table) {
    fill(m_table);
    m_saved = gl;
    gl = m_table;
    m_savedCore = Core::getTable();
    Core::setTable(&gl);
    RndRecorder::current = nullptr;
  }
  ~FakeRenderTable() {
    Core::setTable(m_savedCore);
    gl = m_saved;
  }
  FakeRenderTable(const FakeRenderTable&) = delete;
  FakeRenderTable& operator=(const FakeRenderTable&) = delete;

 private:
  rndTable m_table{};
  RndRecorder m_recorder;
  rndTable m_saved{};
  rndTable* m_savedCore = nullptr;
};

}  // namespace vr2bench
