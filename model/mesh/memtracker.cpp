/*
 * Records how much geometry and texture memory models use and writes the figures as CSV logs at
 * shutdown. Startup fills the format names; each DumpMemoryUsage call then copies one model's
 * numbers into a record, creating the shared instance on first use through i(). Shutdown sums the
 * texture registry by category, turns each record into text lines and writes one log per model and
 * one per category. The records hold numbers and names but no pointers to the models, so a model
 * may be destroyed before the logs are written.
 */
#include "model/mesh/memtracker.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/streams/bytestream.h"
#include "model/mesh/parentmesh.h"
#include "model/mesh/varymesh.h"
#include "render/texregistry.h"
#include "render/texture.h"

namespace memtracker {

namespace {

// Format codes run without gaps from 1024 to 1033. A code minus kFirstFormat is the index into the
// name and bit tables, which therefore have to keep the same order.
constexpr uint32_t kFirstFormat = 1024;
constexpr uint32_t kFormatCount = 10;
constexpr int kRows = 10;
constexpr uint32_t kTrackedTriangleList = 0x202;

struct FormatEntry {
  const char* name;
  uint32_t bits;
};
// The names are null until Startup has run, so formatName can give null even for a valid code.
FormatEntry g_formats[kFormatCount] = {};

// Indexed by Category, so the order must follow the enum. The text also becomes part of the log
// file name in WriteStats.
const char* const kCategoryNames[CategoryCount] = {"fx",       "effect", "ui",        "ship",   "subsystem", "missile",
                                                   "resource", "cloud",  "dustcloud", "pebble", "autogen",   "misc"};

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Text past 1023 characters is cut off, because vsnprintf never writes beyond the buffer. The
// attribute on the declaration lets the compiler check the arguments against the pattern.
std::string format(const char* pattern, ...) {
  char text[1024];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

// Triangles, vertices and indices of a group, counted as the logs count them.
TrigroupMemory groupMemory(const BasicMesh::TriGroup& group, const ShaderList* shaders) {
  TrigroupMemory out;
  out.vertices = group.vertexCount;
  for (const BasicMesh::TriGroup::PrimitiveGroup& p : group.primitives) {
    const uint32_t m = p.indexCount();
    out.indices += m;
    // A list uses three indices per triangle, and any other type is counted as a strip: 6 indices
    // make 2 triangles in a list and 4 in a strip. The test for m >= 2 keeps the unsigned
    // subtraction from wrapping on very short groups.
    out.triangles += p.type == kTrackedTriangleList ? m / 3 : (m >= 2 ? m - 2 : 0);
  }
  // A group whose material has no shader, or whose shader has no block, reports 0 passes but keeps
  // its geometry counts.
  const ShaderBinding* binding =
      shaders != nullptr && group.material < shaders->size() ? (*shaders)[group.material] : nullptr;
  CompoundStateBlock* block = binding != nullptr ? binding->getBlock() : nullptr;
  if (block != nullptr) {
    out.passes = block->getNumBlocks();
    for (uint32_t pass = 0; pass < out.passes; ++pass) {
      const auto commands = block->getBlock(pass);
      const auto inverse = block->getInvBlock(pass);
      // A pass without a block still adds a 0, so both lists have one entry per pass and can be
      // matched by index.
      out.passCommands.push_back(commands ? static_cast<uint32_t>(commands->getCommands().size()) : 0u);
      out.inverseCommands.push_back(inverse ? static_cast<uint32_t>(inverse->getCommands().size()) : 0u);
    }
  }
  return out;
}

// Stops at the first line that fails, which can leave a partial log. WriteStats ignores the
// answer, so one failed log does not prevent the others.
bool writeLines(const std::string& path, const std::vector<std::string>& lines) {
  ByteStreamProxy stream = FilePath::OpenStream(path.c_str(), SM_Write);
  if (!stream) {
    dbTracef("memtracker: the log '%s' cannot be opened: skipped", path.c_str());
    return false;
  }
  for (const std::string& line : lines)
    if (!BSWriteText(*stream, line.c_str(), true)) {
      dbTracef("memtracker: the log '%s' cannot be written", path.c_str());
      return false;
    }
  return true;
}

}  // namespace

std::unique_ptr<GameMemoryUsage> GameMemoryUsage::s_instance;

// Adds up the components present in the mask, in units of four bytes; modelLines multiplies by 4
// for the multi meshes. Mask 0x000B gives 3 + 4 + 2 = 9 units, or 36 bytes.
uint32_t vertexSize(uint32_t mask) {
  uint32_t size = 0;
  if (mask & 0x0001u) size += 3;
  if (mask & 0x1000u) size += 2;
  if (mask & 0x0800u) size += 4;
  if (mask & 0x0002u) size += 4;
  if (mask & 0x0004u) size += 1;
  if (mask & 0x2000u) size += 3;
  if (mask & 0x4000u) size += 3;
  // Visits the four bits 0x08, 0x10, 0x20 and 0x40, each worth two units.
  for (uint32_t set = 0x0008u; set <= 0x0040u; set <<= 1)
    if (mask & set) size += 2;
  return size;
}

const char* formatName(uint32_t code) {
  return code >= kFirstFormat && code < kFirstFormat + kFormatCount ? g_formats[code - kFirstFormat].name : nullptr;
}

// An unknown code gives 0 bits, so such a texture adds nothing to the memory sums while still
// being counted or listed.
uint32_t formatBits(uint32_t code) {
  static const uint32_t bits[kFormatCount] = {32, 16, 24, 16, 4, 8, 8, 8, 8, 16};
  return code >= kFirstFormat && code < kFirstFormat + kFormatCount ? bits[code - kFirstFormat] : 0;
}

const char* categoryName(Category category) { return category < CategoryCount ? kCategoryNames[category] : ""; }

// Searches for the category words anywhere in the name, ignoring case, and falls back to Misc.
Category categoryOf(const std::string& name) {
  std::string lower = name;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The first match wins, so the order decides names that hold several words: "Ship_Missile01" is
  // Ship. The word "dustcloud" has to precede "cloud", which it contains, or no texture would
  // reach DustCloud.
  static const std::pair<const char*, Category> order[] = {
      {"ship", Ship},         {"subsystem", Subsystem}, {"missile", Missile}, {"ui", Ui},
      {"fx", Fx},             {"effect", Effect},       {"resource", Resource}, {"dustcloud", DustCloud},
      {"cloud", Cloud},       {"pebble", Pebble},       {"autogen", Autogen}};
  for (const auto& [text, category] : order)
    if (lower.find(text) != std::string::npos) return category;
  return Misc;
}

// Builds the log path from the bare file name: "ships/fighter.pof" becomes "fighter.csv". The last
// three characters are taken to be the extension, and a name shorter than that gets ".csv"
// appended. The result is empty when MakePath fails, and WriteStats then skips the model.
std::string modelLogPath(const std::string& name) {
  const std::size_t cut = name.find_last_of("/\\:");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  base = base.size() >= 3 ? base.substr(0, base.size() - 3) + "csv" : base + ".csv";
  char path[FILEPATH_SIZE];
  return FilePath::MakePath(path, "bin", "logfiles", base.c_str(), "") ? std::string(path) : std::string();
}

// Lays out one model's log in four parts: textures per format, the table of detail levels, a line
// for the vary meshes and one line per texture.
std::vector<std::string> modelLines(const MeshMemory& mesh) {
  std::vector<std::string> lines;
  lines.push_back("format,number of textures,memory used");
  std::vector<TextureMemory> textures = mesh.textures;
  // The format table does not need this order; it groups the texture lines at the end. The stable
  // sort keeps the model's own order within a format.
  std::stable_sort(textures.begin(), textures.end(),
                   [](const TextureMemory& a, const TextureMemory& b) { return a.format < b.format; });
  for (uint32_t code = kFirstFormat; code < kFirstFormat + kFormatCount; ++code) {
    uint64_t memory = 0;
    int count = 0;
    for (const TextureMemory& t : textures) {
      if (t.format != code) continue;
      ++count;
      // Widening the first factor makes the whole product 64-bit, so large textures cannot
      // overflow it.
      memory += uint64_t(t.width) * t.height * t.bitsPerPixel / 8;
    }
    const char* name = formatName(code);
    // The factor 4/3 is what a full mipmap chain adds up to: a 256 x 256 texture at 32 bits has
    // 262144 bytes at its base and is listed as 349525.
    lines.push_back(format("%s,%i,%" PRIu64, name != nullptr ? name : "", count, memory * 4 / 3));
  }

  struct Row {
    uint64_t triangles = 0, vertices = 0, indices = 0, times = 0, changes = 0;
  } rows[kRows];
  // Row 0 belongs to the goblin meshes, so level 0 of a multi mesh is added to row 1 and printed
  // as LOD1.
  for (const GoblinMeshMemory& goblin : mesh.goblinMeshes) {
    rows[0].triangles += goblin.triangles;
    rows[0].vertices += goblin.vertices;
    rows[0].indices += goblin.indices;
  }
  uint64_t bytesPerVertex = 0;
  for (const MultiMeshMemory& multi : mesh.multiMeshes) {
    if (!multi.levels.empty()) bytesPerVertex = uint64_t(multi.levels[0].vertexSize) * 4;
    // The ten rows leave space for nine levels of a multi mesh; further levels are left out of the
    // table.
    for (std::size_t level = 0; level < multi.levels.size() && level + 1 < kRows; ++level) {
      Row& row = rows[level + 1];
      for (const TrigroupMemory& group : multi.levels[level].trigroups) {
        row.triangles += group.triangles;
        row.vertices += group.vertices;
        row.indices += group.indices;
        row.times += group.passes;
        // Adds the commands that set a pass and those that undo it. The size check treats a
        // missing inverse entry as 0.
        for (std::size_t p = 0; p < group.passCommands.size(); ++p)
          row.changes += group.passCommands[p] + (p < group.inverseCommands.size() ? group.inverseCommands[p] : 0);
      }
    }
  }
  // Computed before the rows are printed because the total stands at the front of the heading
  // line. Indices count two bytes each: 100 vertices of 32 bytes with 300 indices make 3200 + 600
  // = 3800.
  uint64_t total = 0;
  for (const Row& row : rows) total += row.vertices * bytesPerVertex + row.indices * 2;
  lines.push_back(format("%" PRIu64
                         ",submeshes,goblins,vary meshestriangles,triangles,verts,indices,times state changed,state "
                         "changes,vertex size,total vertex memory",
                         total));
  const int multis = static_cast<int>(mesh.multiMeshes.size());
  const int goblins = static_cast<int>(mesh.goblinMeshes.size());
  const int varies = static_cast<int>(mesh.varyMeshes.size());
  for (int k = 0; k < kRows; ++k) {
    const Row& r = rows[k];
    lines.push_back(format("LOD%i,%i,%i,%i,%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64,
                           k, multis, goblins, varies, r.triangles, r.vertices, r.indices, r.times, r.changes,
                           bytesPerVertex, r.vertices * bytesPerVertex + r.indices * 2));
  }
  uint64_t triangles = 0, vertices = 0, indices = 0;
  for (const VaryMeshMemory& vary : mesh.varyMeshes) {
    triangles += vary.triangles;
    vertices += vary.vertices;
    indices += vary.indices;
  }
  // There may be no vary mesh, so the first element is read only after the check. The line is
  // printed either way, with zeros when there is none.
  const uint64_t varySize = mesh.varyMeshes.empty() ? 0 : mesh.varyMeshes[0].vertexSize;
  lines.push_back(format("Vary Meshes,na,na,na,%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",0,0,%" PRIu64 ",%" PRIu64, triangles,
                         vertices, indices, varySize, varySize * vertices + indices * 2));

  // Textures with a code outside the ten formats are in no row of the first table but still get a
  // line here.
  for (const TextureMemory& t : textures) {
    const uint32_t memory = t.width * t.height * t.bitsPerPixel * 4 / 3 / 8;
    lines.push_back(format("%ux%u,%u,%u,%s", t.width, t.height, t.bitsPerPixel, memory, t.name.c_str()));
  }
  return lines;
}

// Has to run before the logs are written, since modelLines prints an empty name for a format whose
// entry is unfilled. It does not create the instance.
bool GameMemoryUsage::Startup() {
  static const char* const names[kFormatCount] = {"rgba32", "rgba16",    "rgb24", "rgb16", "cdxt1",
                                                  "cdxt3",  "cdxt5", "luminance", "alpha", "luminanceAlpha"};
  for (uint32_t f = 0; f < kFormatCount; ++f) g_formats[f] = {names[f], formatBits(kFirstFormat + f)};
  return true;
}

bool GameMemoryUsage::Shutdown() {
  // When i() was never called there is nothing to report, and no log is written.
  if (!s_instance) return true;
  // The sums must be made before WriteStats, which reads them, and while the texture registry
  // still exists; otherwise the category logs show zeros.
  s_instance->SumTextureRegistry();
  s_instance->WriteStats();
  s_instance.reset();
  return true;
}

GameMemoryUsage& GameMemoryUsage::i() {
  if (!s_instance) s_instance = std::make_unique<GameMemoryUsage>();
  return *s_instance;
}

// Builds the record locally and stores it only at the end, so a model that turns out to hold an
// unsupported sub-mesh leaves no partial record.
void GameMemoryUsage::DumpMemoryUsage(const ParentMesh* model, const char* name) {
  if (model == nullptr) return;
  MeshMemory record;
  record.name = name != nullptr ? name : "";
  for (int t = 0; t < model->numTextures(); ++t) {
    const Texture* texture = model->findTexture(t);
    TextureMemory memory;
    // A missing texture keeps its name with zero sizes, so it still appears in the log.
    if (texture != nullptr) {
      // Negative values are raised to 0 first, as the conversion to unsigned would turn them into
      // huge sizes.
      memory.width = static_cast<uint32_t>(std::max(texture->getWidth(), 0));
      memory.height = static_cast<uint32_t>(std::max(texture->getHeight(), 0));
      memory.format = static_cast<uint32_t>(std::max(texture->getFormat(), 0));
      memory.bitsPerPixel = formatBits(memory.format);
    }
    memory.name = model->textureName(t);
    record.textures.push_back(memory);
  }
  const ShaderList* shaders = &model->getShaders(SBT_Normal);
  for (int s = 0; s < model->numSubMesh(); ++s) {
    SubMesh* subMesh = model->getSubMesh(s);
    if (auto* multi = dynamic_cast<MultiMesh*>(subMesh)) {
      MultiMeshMemory levels;
      for (uint32_t level = 0; level < multi->getNumLOD(); ++level) {
        const BasicMesh* basic = multi->getLOD(level);
        BasicMeshMemory memory;
        memory.vertexSize = vertexSize(basic->getVertexCompMask());
        // The const_cast only gives access to getTriGroup; groupMemory takes the group by const
        // reference.
        for (int g = 0; g < basic->getNumTriGroups(); ++g)
          memory.trigroups.push_back(groupMemory(*const_cast<BasicMesh*>(basic)->getTriGroup(g), shaders));
        levels.levels.push_back(std::move(memory));
      }
      record.multiMeshes.push_back(std::move(levels));
    } else if (auto* vary = dynamic_cast<VaryMesh*>(subMesh)) {
      VaryMeshMemory memory;
      // Each wedge counts as one vertex and one index, and three wedges make a triangle: 300
      // wedges give 100 triangles.
      memory.vertices = memory.indices = static_cast<uint32_t>(vary->numWedges());
      memory.triangles = memory.vertices / 3;
      memory.vertexSize = vary->vertexArray() != nullptr ? vertexSize(vary->vertexArray()->getMask()) : 0;
      record.varyMeshes.push_back(memory);
    } else {
      // A null sub-mesh also ends here, because both casts give null for it.
      dbTracef("memtracker: '%s': %s among the sub-meshes: the model is not recorded", record.name.c_str(),
               dynamic_cast<BasicMesh*>(subMesh) != nullptr ? "incorrect use of goblin mesh" : "unknown mesh type");
      return;
    }
  }
  for (int g = 0; g < model->numGoblins(); ++g) {
    GoblinMeshMemory memory;
    BasicMesh* goblin = model->getGoblin(g);
    // A null goblin is recorded with zeros, so the number of goblins in the log still matches the
    // model.
    for (int t = 0; goblin != nullptr && t < goblin->getNumTriGroups(); ++t) {
      const TrigroupMemory group = groupMemory(*goblin->getTriGroup(t), shaders);
      memory.vertices += group.vertices;
      memory.indices += group.indices;
      memory.triangles += group.triangles;
    }
    record.goblinMeshes.push_back(memory);
  }
  m_meshes.push_back(std::move(record));
}

void GameMemoryUsage::SumTextureRegistry() {
  // Starting from empty sums keeps a repeated call from adding the same textures twice.
  m_registry = TextureRegistryMemory{};
  const TextureRegistry* registry = TextureRegistry::existing();
  if (registry == nullptr) return;
  registry->forEach([this](const std::string& name, const Texture* texture) {
    if (texture == nullptr) return;
    const uint64_t bits = formatBits(static_cast<uint32_t>(std::max(texture->getFormat(), 0)));
    TextureRegistryMemory::Sum& sum = m_registry.categories[categoryOf(name)];
    // Counts the base level only, without the 4/3 that modelLines applies, so these sums are not
    // directly comparable with the model logs.
    sum.memory += uint64_t(std::max(texture->getWidth(), 0)) * uint64_t(std::max(texture->getHeight(), 0)) * bits / 8;
    ++sum.count;
  });
}

void GameMemoryUsage::WriteStats() const {
  for (const MeshMemory& mesh : m_meshes) {
    const std::string path = modelLogPath(mesh.name);
    if (path.empty()) {
      dbTracef("memtracker: no log path for '%s': skipped", mesh.name.c_str());
      continue;
    }
    writeLines(path, modelLines(mesh));
  }
  for (int c = 0; c < CategoryCount; ++c) {
    char path[FILEPATH_SIZE];
    const std::string name = std::string("texturememory_") + kCategoryNames[c];
    // A category whose path cannot be built is skipped, and the remaining ones are still written.
    if (!FilePath::MakePath(path, "bin", "logfiles", name.c_str(), "csv")) continue;
    const TextureRegistryMemory::Sum& sum = m_registry.categories[c];
    writeLines(path, {",mem used,number of textures", format("%s,%" PRIu64 ",%u", kCategoryNames[c], sum.memory, sum.count)});
  }
}

}  // namespace memtracker
