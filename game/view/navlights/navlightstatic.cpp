// The NAVL chunks of a model file: a count, then per light its joint name, a stored value,
// size, phase, frequency, style name and colour; version 1 adds the point light's attenuation,
// version 2 the visible flag and version 3 the extra-light flag. Little-endian numbers, strings
// as a 32-bit length and the characters, flags as one byte.
#include <string>

#include "core/iff.h"
#include "game/view/navlights/navlightmanager.h"
#include "game/view/navlights/navlights.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "model/mesh/gfxoptions.h"

namespace {

std::string s_error;

// The smallest light of each format: the two string lengths and the numbers.
constexpr uint32_t kSmallestLight[4] = {4 + 4 * 4 + 4 + 16, 4 + 4 * 4 + 4 + 16 + 4, 4 + 4 * 4 + 4 + 16 + 4 + 1,
                                        4 + 4 * 4 + 4 + 16 + 4 + 2};

int fail(const std::string& why) {
  s_error = why;
  return IFF_PARSE_ERROR;
}

// The model's list, made on the first chunk.
NavLightStatic& listOf(void* model) {
  auto& holder = static_cast<SobStatic::Model*>(model)->navLights;
  if (!holder) holder = std::make_unique<NavLightStatic>();
  return static_cast<NavLightStatic&>(*holder);
}

// Reads the lights of one chunk of format 0 (old) to 3 and appends them.
int readLights(IFFChunk* chunk, void* model, int format) {
  uint32_t count = 0;
  if (!chunk->read(&count, 1, 4)) return fail("the light count is cut short");
  const uint32_t payload = chunk->size;
  if (count > payload / kSmallestLight[format]) return fail("more lights than the chunk holds");
  NavLightStatic& list = listOf(model);
  // The styles live with the manager of the row "NavLight"; without it the lights stay dark.
  NavLightStyleManager* styles = NavLightManager::exists() ? NavLightManager::i()->getStyleManager() : nullptr;
  const bool extraLights = gfxOptionsManager::instance() == nullptr || gfxOptionsManager::instance()->canHandleExtraLights();
  for (uint32_t i = 0; i < count; ++i) {
    NavLightStatic::NavLight light;
    float colour[4];
    if (!chunk->read(light.name) || !chunk->read(&light.firstValue, 1, 4) || !chunk->read(&light.size, 1, 4) ||
        !chunk->read(&light.phase, 1, 4) || !chunk->read(&light.frequency, 1, 4) || !chunk->read(light.styleName) ||
        !chunk->read(colour, 4, 4))
      return fail("light " + std::to_string(i) + " is cut short");
    light.colour = vector4(colour[0], colour[1], colour[2], colour[3]);
    if (format >= 1 && !chunk->read(&light.attenuation, 1, 4)) return fail("light " + std::to_string(i) + " is cut short");
    if (format >= 2 && !chunk->read(light.visible)) return fail("light " + std::to_string(i) + " is cut short");
    if (format >= 3) {
      if (!chunk->read(light.extraLight)) return fail("light " + std::to_string(i) + " is cut short");
      if (light.extraLight && !extraLights) light.attenuation = 0.0f;
    }
    if (styles != nullptr) light.style = styles->findStyle(light.styleName);
    list.lights.push_back(std::move(light));
  }
  return 0;
}

}  // namespace

int handle_NavLight_Chunk_Old(IFF*, IFFChunk* chunk, void* model, void*) { return readLights(chunk, model, 0); }
int handle_NavLight_Chunk_ver1(IFF*, IFFChunk* chunk, void* model, void*) { return readLights(chunk, model, 1); }
int handle_NavLight_Chunk_ver2(IFF*, IFFChunk* chunk, void* model, void*) { return readLights(chunk, model, 2); }
int handle_NavLight_Chunk_ver3(IFF*, IFFChunk* chunk, void* model, void*) { return readLights(chunk, model, 3); }

int handle_NavLight_Chunk_New(IFF* iff, IFFChunk* chunk, void* model, void* unused) {
  switch (chunk->version) {
    case 1: return handle_NavLight_Chunk_ver1(iff, chunk, model, unused);
    case 2: return handle_NavLight_Chunk_ver2(iff, chunk, model, unused);
    case 3: return handle_NavLight_Chunk_ver3(iff, chunk, model, unused);
    default: return 1;
  }
}

const std::string& navLightChunkError() { return s_error; }

const NavLightStatic* navLightStaticOf(const SobWithMesh& sob) {
  const SobStatic* data = sob.Sob::getStatic();
  if (data == nullptr || !data->m_model) return nullptr;
  return static_cast<const NavLightStatic*>(data->m_model->navLights.get());
}
