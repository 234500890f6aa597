#pragma once
// Makes the interface's graphics that elements hold by shared pointer, keeps a reference to
// each, advances their animations once a frame and drops those no element holds any more.

#include <memory>
#include <vector>

class LuaConfig;
class Texture;

namespace UI {

class Graphic;

class SharedGraphicFactory {
 public:
  static void Startup();
  /// The factory, made on first use.
  static SharedGraphicFactory* Instance();
  /// Releases every graphic the factory holds and the factory.
  static void Shutdown();

  /// A copy of source with its own animation; null for a null source (nothing kept).
  std::shared_ptr<Graphic> Create(const std::shared_ptr<Graphic>& source);
  std::shared_ptr<Graphic> Create(Texture* texture, const char* name);
  std::shared_ptr<Graphic> Create(const char* name);
  std::shared_ptr<Graphic> Create(LuaConfig& state);

  /// Drops the graphics only the factory holds, then advances the others by ms.
  void UpdateAll(unsigned long ms);

  size_t Count() const { return m_graphics.size(); }

 private:
  std::shared_ptr<Graphic> keep(std::shared_ptr<Graphic> graphic);

  std::vector<std::shared_ptr<Graphic>> m_graphics;
};

}  // namespace UI
