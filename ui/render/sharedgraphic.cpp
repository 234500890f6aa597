/*
 * Every Create overload ends in keep, which leaves one reference in the factory's list and hands
 * another to the caller. UpdateAll relies on that pairing: a use count of 1 means that only the
 * list still holds the graphic.
 */
#include "ui/render/sharedgraphic.h"

#include "ui/render/graphic.h"

namespace UI {

namespace {
SharedGraphicFactory* s_sharedGraphics = nullptr;
}

void SharedGraphicFactory::Startup() {
  if (s_sharedGraphics == nullptr) s_sharedGraphics = new SharedGraphicFactory;
}

SharedGraphicFactory* SharedGraphicFactory::Instance() {
  Startup();
  return s_sharedGraphics;
}

void SharedGraphicFactory::Shutdown() {
  delete s_sharedGraphics;
  s_sharedGraphics = nullptr;
}

std::shared_ptr<Graphic> SharedGraphicFactory::keep(std::shared_ptr<Graphic> graphic) {
  m_graphics.push_back(graphic);
  return graphic;
}

std::shared_ptr<Graphic> SharedGraphicFactory::Create(const std::shared_ptr<Graphic>& source) {
  if (!source) return nullptr;
  return keep(std::make_shared<Graphic>(*source));
}

std::shared_ptr<Graphic> SharedGraphicFactory::Create(Texture* texture, const char* name) {
  return keep(std::make_shared<Graphic>(texture, name));
}

std::shared_ptr<Graphic> SharedGraphicFactory::Create(const char* name) { return keep(std::make_shared<Graphic>(name)); }

std::shared_ptr<Graphic> SharedGraphicFactory::Create(LuaConfig& state) {
  return keep(std::make_shared<Graphic>(state));
}

void SharedGraphicFactory::UpdateAll(unsigned long ms) {
  // Sweeping first spares abandoned graphics a last OnUpdate; one outside holder makes the count 2
  // and keeps the entry. OnUpdate must not lead back into Create, because push_back could move the
  // vector during the loop below.
  std::erase_if(m_graphics, [](const std::shared_ptr<Graphic>& g) { return g.use_count() == 1; });
  for (const std::shared_ptr<Graphic>& graphic : m_graphics) graphic->OnUpdate(ms);
}

}  // namespace UI
