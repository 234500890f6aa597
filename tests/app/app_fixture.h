#pragma once
// A fixture with an application object working in a fresh temporary tree, and the program's
// command line under the test's control.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/appobj.h"
#include "app/appsystems.h"
#include "base/cmdline.h"
#include "support/temp_dir.h"

namespace vr2test {

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_cwd = std::filesystem::current_path();
    std::filesystem::create_directories(m_dir.path() / "bin" / "release");
    setArgs({});
    m_app = std::make_unique<AppObj>((m_dir.path() / "bin" / "release").c_str());
  }
  void TearDown() override {
    AppSystemUninstallAll();
    m_app.reset();
    std::filesystem::current_path(m_cwd);
    setArgs({});
  }
  /// Makes args (after the program's name) the command line.
  void setArgs(std::vector<std::string> args) {
    m_args = std::move(args);
    m_args.insert(m_args.begin(), "vr2");
    m_argv.clear();
    for (const std::string& arg : m_args) m_argv.push_back(arg.c_str());
    CmdLine::Setup(static_cast<int>(m_argv.size()), m_argv.data());
  }

  std::filesystem::path m_cwd;
  TempDir m_dir;
  std::vector<std::string> m_args;
  std::vector<const char*> m_argv;
  std::unique_ptr<AppObj> m_app;
};

}  // namespace vr2test
