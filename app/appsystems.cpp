#include "app/appsystems.h"

#include <algorithm>
#include <cstring>

#include "core/debug.h"

namespace {

std::vector<AppSystemBase*>& entries() {
  static std::vector<AppSystemBase*> s_entries;
  return s_entries;
}

}  // namespace

AppSystemBase::AppSystemBase(const char* name) : m_name(name) { entries().push_back(this); }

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

const std::vector<AppSystemBase*>& AppSystemList() { return entries(); }

void AppSystemUninstallAll() {
  for (AppSystemBase* entry : entries()) entry->uninstall();
}
