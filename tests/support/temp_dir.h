#pragma once
// A fresh temporary folder for one test, removed with everything in it afterwards.

#include <filesystem>
#include <string>

namespace vr2test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  /// Writes a file (creating its folders) below the folder; returns its full path.
  std::filesystem::path write(const std::string& relative, const std::string& contents) const;
  /// Reads a whole file below the folder.
  std::string read(const std::string& relative) const;

 private:
  std::filesystem::path m_path;
};

}  // namespace vr2test
