/*
 * Keeps the list of callable entries, which add themselves on construction and leave it on
 * destruction. Lookups and installs go through this list by exact name, and an install must match
 * the signature as well.
 */
#include "app/appsystems.h"

#include <algorithm>
#include <cstring>

#include "core/debug.h"

namespace {

// Built on first use, so entries constructed during static initialisation find it ready in
// whatever order they come.
std::vector<AppSystemBase*>& entries() {
  static std::vector<AppSystemBase*> s_entries;
  return s_entries;
}

}  // namespace

AppSystemBase::AppSystemBase(const AppCallName& name) : m_name(name.text) { entries().push_back(this); }

AppSystemBase::~AppSystemBase() {
  std::vector<AppSystemBase*>& list = entries();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void AppSystemBase::traceStandIn() const {
  if (m_traced) return;
  m_traced = true;
  dbTracef("%s: not in this build", m_name);
}

AppSystemBase* AppSystemFind(const char* name) {
  if (!name) return nullptr;
  for (AppSystemBase* entry : entries()) {
    if (std::strcmp(entry->name(), name) == 0) return entry;
  }
  return nullptr;
}

// Returns each entry that matches both name and signature. An empty result means refusal, and the
// trace tells an unknown name from a wrong signature.
std::vector<AppSystemBase*> AppSystemEntriesToInstall(const char* name, const std::type_info& signature) {
  std::vector<AppSystemBase*> found;
  bool named = false;
  for (AppSystemBase* entry : entries()) {
    if (!name || std::strcmp(entry->name(), name) != 0) continue;
    named = true;
    if (entry->signature() == signature) found.push_back(entry);
  }
  if (!named) {
    dbTracef("Install refused: no call is named '%s'", name ? name : "");
  } else if (found.empty()) {
    dbTracef("Install refused: '%s' is called with another signature", name);
  }
  return found;
}

const std::vector<AppSystemBase*>& AppSystemList() { return entries(); }

void AppSystemUninstallAll() {
  for (AppSystemBase* entry : entries()) entry->uninstall();
}
