#pragma once
// Every model loaded by the static-data classes, kept under its key ("<type folder>\<model
// name>") for the whole run, so that types sharing a model file and reloaded types load it
// once. The registry lives from the application row "StaticModelReg" to its shut-down;
// statics hold shared pointers, so a model lives until the registry and every static using
// it let it go. Main thread only.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "game/world/sob/staticmodel.h"

class ShipHoldStatic;
class SobWithMeshStaticModel;

/// Shared models of one kind by key.
template <class T>
class StaticModelSharedComponentRegistry {
 public:
  /// The model under key, empty when there is none (nothing is added).
  std::shared_ptr<T> Find(const char* key) const {
    const auto it = m_models.find(key);
    return it != m_models.end() ? it->second : std::shared_ptr<T>();
  }
  /// Takes ownership of model under key (releasing one held there) and returns the pointer kept.
  std::shared_ptr<T> Register(const char* key, T* model) {
    std::shared_ptr<T>& slot = m_models[key];
    slot.reset(model);
    return slot;
  }

 private:
  std::map<std::string, std::shared_ptr<T>> m_models;
};

class StaticModelRegistry {
 public:
  struct Data;

  /// Creates the instance with empty tables; always true.
  static bool Startup();
  /// Destroys the tables and the instance; always true.
  static bool Shutdown();
  /// The instance, null before Startup and after Shutdown.
  static StaticModelRegistry* Instance();

  /// Whether a load under key succeeded (independent of the model tables).
  bool IsRegistered(const char* key) const;
  void Register(const char* key);

  std::shared_ptr<SobStatic::Model> SobStatic_Find(const char* key) const;
  std::shared_ptr<SobStatic::Model> SobStatic_Register(const char* key, SobStatic::Model* model);
  std::shared_ptr<SobWithMeshStaticModel> SobWithMeshStatic_Find(const char* key) const;
  std::shared_ptr<SobWithMeshStaticModel> SobWithMeshStatic_Register(const char* key, SobWithMeshStaticModel* model);
  /// A hold's static data by key (not owned), null when absent.
  ShipHoldStatic* ShipHoldStatic_Find(const char* key) const;
  void ShipHoldStatic_Register(const char* key, ShipHoldStatic* hold);

  ~StaticModelRegistry();

 private:
  StaticModelRegistry();
  std::unique_ptr<Data> m_data;
};
