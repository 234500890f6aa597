/*
 * Holds the key tables behind StaticModelRegistry and the one instance that Startup creates and
 * Shutdown destroys. Find methods look a key up without adding it; the model Register methods take
 * ownership and replace what the key held. The set of loaded keys is separate from the model
 * tables, so neither answers for the other.
 */
#include "game/world/sob/staticmodelregistry.h"

#include "game/world/sob/sobwithmeshstatic.h"

namespace {
StaticModelRegistry* s_instance = nullptr;
}

// The two model tables share ownership of their entries, while shipHolds keeps plain pointers that
// are not deleted with the tables.
struct StaticModelRegistry::Data {
  std::set<std::string> keys;
  StaticModelSharedComponentRegistry<SobStatic::Model> sobStaticModels;
  StaticModelSharedComponentRegistry<SobWithMeshStaticModel> meshStaticModels;
  std::map<std::string, ShipHoldStatic*> shipHolds;
};

StaticModelRegistry::StaticModelRegistry() : m_data(std::make_unique<Data>()) {}
// Defaulted here, where Data is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
StaticModelRegistry::~StaticModelRegistry() = default;

bool StaticModelRegistry::Startup() {
  // A repeated Startup begins again with empty tables; deleting null the first time does nothing.
  delete s_instance;
  s_instance = new StaticModelRegistry;
  return true;
}

bool StaticModelRegistry::Shutdown() {
  delete s_instance;
  s_instance = nullptr;
  return true;
}

StaticModelRegistry* StaticModelRegistry::Instance() { return s_instance; }

bool StaticModelRegistry::IsRegistered(const char* key) const { return m_data->keys.count(key) != 0; }
void StaticModelRegistry::Register(const char* key) { m_data->keys.insert(key); }

std::shared_ptr<SobStatic::Model> StaticModelRegistry::SobStatic_Find(const char* key) const {
  return m_data->sobStaticModels.Find(key);
}

std::shared_ptr<SobStatic::Model> StaticModelRegistry::SobStatic_Register(const char* key, SobStatic::Model* model) {
  return m_data->sobStaticModels.Register(key, model);
}

std::shared_ptr<SobWithMeshStaticModel> StaticModelRegistry::SobWithMeshStatic_Find(const char* key) const {
  return m_data->meshStaticModels.Find(key);
}

std::shared_ptr<SobWithMeshStaticModel> StaticModelRegistry::SobWithMeshStatic_Register(const char* key,
                                                                                      SobWithMeshStaticModel* model) {
  return m_data->meshStaticModels.Register(key, model);
}

ShipHoldStatic* StaticModelRegistry::ShipHoldStatic_Find(const char* key) const {
  const auto it = m_data->shipHolds.find(key);
  return it != m_data->shipHolds.end() ? it->second : nullptr;
}

void StaticModelRegistry::ShipHoldStatic_Register(const char* key, ShipHoldStatic* hold) { m_data->shipHolds[key] = hold; }
