/*
 * Keeps two registries of named pointers, one for interfaces and one for factories, searched from
 * the front by shared templates. A failed interfaceFind gives null, whereas a failed interfaceGet
 * or factoryGet raises a fatal error. The pointers are stored as given, and unregistering drops
 * the entry without deleting what it points to.
 */
#include <algorithm>

#include "core/debug.h"
#include "platform/platimpl.h"

namespace {

// The interface and factory lists follow the same rules; these serve both.

// The entry registered under name (a null name matches none), or the list's end.
template <class List>
auto lookUp(List& list, const char* name) {
  if (!name) return list.end();
  return std::find_if(list.begin(), list.end(), [name](const auto& entry) { return entry.first == name; });
}

// The first registration of a name wins; a second is refused until the name is removed.
template <class List, class Value>
bool addEntry(List& list, const char* name, Value value) {
  if (!name || lookUp(list, name) != list.end()) return false;
  list.emplace_back(name, value);
  return true;
}

template <class List>
bool removeEntry(List& list, const char* name) {
  auto entry = lookUp(list, name);
  if (entry == list.end()) return false;
  list.erase(entry);
  return true;
}

// Sets the reported name and line by hand before raising the error. As it does not return, callers
// may use their entry after the check; a null name is shown as empty text.
[[noreturn]] void missing(const char* kind, int line, const char* name) {
  g_dbFilename = "NamedInterface";
  g_dbLineNum = line;
  dbFatalfAux("Cannot find %s '%s'", kind, name ? name : "");
}

}  // namespace

void* NamedInterfaceImpl::interfaceFind(const char* name) {
  auto entry = lookUp(m_interfaces, name);
  return entry == m_interfaces.end() ? nullptr : entry->second;
}

void* NamedInterfaceImpl::interfaceGet(const char* name) {
  auto entry = lookUp(m_interfaces, name);
  if (entry == m_interfaces.end()) missing("interface", 86, name);
  return entry->second;
}

NamedFactory* NamedInterfaceImpl::factoryGet(const char* name) {
  auto entry = lookUp(m_factories, name);
  if (entry == m_factories.end()) missing("factory", 109, name);
  return entry->second;
}

bool NamedInterfaceImpl::interfaceRegister(const char* name, void* iface) { return addEntry(m_interfaces, name, iface); }
bool NamedInterfaceImpl::factoryRegister(const char* name, NamedFactory* factory) {
  return addEntry(m_factories, name, factory);
}
bool NamedInterfaceImpl::interfaceUnregister(const char* name) { return removeEntry(m_interfaces, name); }
bool NamedInterfaceImpl::factoryUnregister(const char* name) { return removeEntry(m_factories, name); }
