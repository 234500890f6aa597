#include <algorithm>

#include "core/debug.h"
#include "platform/platimpl.h"

namespace {

template <class List>
auto findEntry(List& list, const char* name) {
  return std::find_if(list.begin(), list.end(), [name](const auto& entry) { return entry.first == name; });
}

}  // namespace

void* NamedInterfaceImpl::interfaceFind(const char* name) {
  if (!name) return nullptr;
  auto entry = findEntry(m_interfaces, name);
  return entry == m_interfaces.end() ? nullptr : entry->second;
}

void* NamedInterfaceImpl::interfaceGet(const char* name) {
  if (name) {
    auto entry = findEntry(m_interfaces, name);
    if (entry != m_interfaces.end()) return entry->second;
  }
  g_dbFilename = "NamedInterface";
  g_dbLineNum = 86;
  dbFatalfAux("Cannot find interface '%s'", name ? name : "");
}

NamedFactory* NamedInterfaceImpl::factoryGet(const char* name) {
  if (name) {
    auto entry = findEntry(m_factories, name);
    if (entry != m_factories.end()) return entry->second;
  }
  g_dbFilename = "NamedInterface";
  g_dbLineNum = 109;
  dbFatalfAux("Cannot find factory '%s'", name ? name : "");
}

bool NamedInterfaceImpl::interfaceRegister(const char* name, void* iface) {
  if (!name || findEntry(m_interfaces, name) != m_interfaces.end()) return false;
  m_interfaces.emplace_back(name, iface);
  return true;
}

bool NamedInterfaceImpl::factoryRegister(const char* name, NamedFactory* factory) {
  if (!name || findEntry(m_factories, name) != m_factories.end()) return false;
  m_factories.emplace_back(name, factory);
  return true;
}

bool NamedInterfaceImpl::interfaceUnregister(const char* name) {
  if (!name) return false;
  auto entry = findEntry(m_interfaces, name);
  if (entry == m_interfaces.end()) return false;
  m_interfaces.erase(entry);
  return true;
}

bool NamedInterfaceImpl::factoryUnregister(const char* name) {
  if (!name) return false;
  auto entry = findEntry(m_factories, name);
  if (entry == m_factories.end()) return false;
  m_factories.erase(entry);
  return true;
}
