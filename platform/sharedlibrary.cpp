/*
 * Answers plug-in requests with no library: the find, load and address calls here return null, and
 * the free call returns false. The first load still records a search folder from the environment.
 */
#include <cstdlib>
#include <cstring>

#include "base/tkfile.h"
#include "platform/platimpl.h"

namespace {

// The folders a loader searches for plug-ins: "<VR2_Root>\bin\" when that variable is set at
// the first load. Filled once: the plug-in folders do not move while the program runs.
std::vector<std::string>& searchFolders() {
  static std::vector<std::string> s_folders;
  return s_folders;
}

using GetLibraryIDFunc = uint32_t (*)();
using SetupFunctionTableFunc = bool (*)(void* table);

}  // namespace

SharedLibraryHandle SharedLibraryImpl::findSharedLibrary(const char*) { return nullptr; }

SharedLibraryHandle SharedLibraryImpl::loadSharedLibrary(const char*) {
  // The flag is set before the variable is read, so one that is unset at the first load is not
  // looked up again.
  static bool s_searchListFilled = false;
  if (!s_searchListFilled) {
    s_searchListFilled = true;
    if (const char* root = std::getenv("VR2_Root")) {
      PathString folder(root);
      folder.addDir("bin");
      searchFolders().push_back(folder.str() + "\\");
    }
  }
  return nullptr;
}

bool SharedLibraryImpl::freeSharedLibrary(SharedLibraryHandle) { return false; }

SharedLibraryHandle SharedLibraryImpl::loadAndSetupSharedLibrary(const char* name, void* table, uint32_t id) {
  constexpr std::size_t MAX_NAME = 2047;
  // A name of 2047 characters passes and one of 2048 is refused; strnlen stops there, however long
  // the text runs.
  if (!name || strnlen(name, MAX_NAME + 1) > MAX_NAME) return nullptr;
  SharedLibraryHandle library = loadSharedLibrary(name);
  if (!library) return nullptr;
  if (id != 0) {
    auto getID = reinterpret_cast<GetLibraryIDFunc>(getSharedLibraryFunctionAddress(library, "getLibraryID", true));
    // A library without getLibraryID counts as id 0, which cannot match the non-zero id asked for.
    if ((getID ? getID() : 0) != id) {
      freeSharedLibrary(library);
      return nullptr;
    }
  }
  auto setup =
      reinterpret_cast<SetupFunctionTableFunc>(getSharedLibraryFunctionAddress(library, "setupFunctionTable", false));
  // Either failure frees the handle first, so the caller gets a library that is set up or null.
  if (!setup || !setup(table)) {
    freeSharedLibrary(library);
    return nullptr;
  }
  return library;
}

void* SharedLibraryImpl::getSharedLibraryFunctionAddress(SharedLibraryHandle, const char*, bool) { return nullptr; }
