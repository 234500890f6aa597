/*
 * Gathers the triangle groups of many meshes, sorts them into buckets by shader block and then by
 * texture key, and draws them so that pass state, texture binds and geometry set-up are shared
 * between neighbours. A batch runs as StartBatch, any number of SubmitMesh calls, then Render,
 * with the GL table attached before drawing. Submitted meshes and instances are held as plain
 * pointers and must live until Render is done, while transforms are copied. Render leaves the
 * batch in place; StartBatch is what empties it.
 */
#include "model/mesh/meshbatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/mesh/basicmesh.h"
#include "model/mesh/mesh.h"
#include "model/mesh/shaderbinding.h"
#include "render/rndtable.h"
#include "render/stateblock.h"

namespace {

// Hands out elements from blocks of a fixed size and takes them all back at once; elements
// are built with their block and keep their contents (and their vectors' storage) between
// batches.
template <typename T>
class NodePool {
 public:
  explicit NodePool(uint32_t blockSize) : m_blockSize(blockSize) {}

  // Each block is a separate array, so nodes already handed out keep their address when m_blocks
  // grows. A block is allocated only when a node is needed from it: with a block size of 1024, the
  // 1025th request adds the second one.
  T* GetNode() {
    if (m_block == m_blocks.size()) m_blocks.push_back(std::make_unique<T[]>(m_blockSize));
    T* node = &m_blocks[m_block][m_index];
    ++m_handedOut;
    if (++m_index == m_blockSize) {
      m_index = 0;
      ++m_block;
    }
    // The peak survives Reset, so it is the largest batch so far and not the size of the current
    // one.
    m_peak = std::max(m_peak, m_handedOut);
    return node;
  }
  // Old contents stay in the nodes, so whoever takes one must overwrite or clear its fields.
  void Reset() { m_index = m_block = m_handedOut = 0; }
  uint32_t Blocks() const { return static_cast<uint32_t>(m_blocks.size()); }
  uint32_t Peak() const { return m_peak; }

 private:
  uint32_t m_blockSize;
  std::vector<std::unique_ptr<T[]>> m_blocks;
  uint32_t m_index = 0;
  uint32_t m_block = 0;
  uint32_t m_handedOut = 0;
  uint32_t m_peak = 0;
};

// One triangle group to draw, with what is needed to find its shader binding again at draw time.
// The instance may be null when the group was submitted under an override block.
struct MeshBucket {
  const BasicMesh::TriGroup* group = nullptr;
  const BasicMesh* mesh = nullptr;
  uint32_t shaderIndex = 0;
  const MeshInstance* instance = nullptr;
  matrix4 transform;
  float fade = 1.0f;
};

struct TextureBucket {
  // The texture checksum of the variable store, or 0 under an override block or without a store.
  uint32_t key = 0;
  std::vector<MeshBucket*> ordinary;
  std::vector<MeshBucket*> goblins;
};

struct ShaderBucket {
  CompoundStateBlock* block = nullptr;
  // The number of records submitted before this bucket was made; it differs for every bucket of a
  // batch and settles ties when sorting.
  uint32_t firstSubmission = 0;
  std::vector<TextureBucket*> textures;
};

// Pass state without the texture bindings: the texture buckets bind their own.
class NoTextureCommands : public StateCommandBlock::ExecuteFilter {
 public:
  bool TestCommand(const StateCommand& command) const override {
    return command.id != eSF_Texture && command.id != eSF_TextureUnit;
  }
};

// A pass's texture binds with the unit selections they follow, and nothing else: the binds run
// on the units the pass puts them on, leaving the unit the pass leaves active.
class TextureCommands : public StateCommandBlock::ExecuteFilter {
 public:
  // Unit selections are recognised by their function, so the table's entry is converted to the
  // same type the commands store.
  explicit TextureCommands(const rndTable& table) : m_unitSelect(toStateFunc<eSF_Int>(table.setTextureUnit)) {}
  bool TestCommand(const StateCommand& command) const override {
    return command.id == eSF_Texture || command.id == eSF_TextureUnit || command.function == m_unitSelect;
  }

 private:
  StateFunc m_unitSelect;
};

// The variables of one pass, either only the texture ones or all but them.
class PassVariables : public CompoundStateBlock::ExecuteVarFilter {
 public:
  PassVariables(const StateCommandBlock* pass, bool textures) : m_pass(pass), m_textures(textures) {}
  bool TestVariable(const StateVariableInstance::Var& var) const override {
    return (var.type == eStateVarTexture) == m_textures;
  }
  // Limits execution to the commands of the pass being drawn, so that a variable also used by
  // another pass does not run that pass's commands.
  bool TestCommand(const StateCommand& command) const override { return command.block == m_pass; }

 private:
  const StateCommandBlock* m_pass;
  bool m_textures;
};

// The name of the shadow-light state that the batcher leaves to its own pass.
constexpr const char* kUndrawnBlock = "innateSSLight";

}  // namespace

struct MeshBatcher::Data {
  rndTable* gl = nullptr;
  NodePool<MeshBucket> records{1024};
  NodePool<TextureBucket> textureBuckets{128};
  NodePool<ShaderBucket> shaderBuckets{16};
  std::vector<ShaderBucket*> shaders;
  // Sub-meshes that are no basic meshes (progressive meshes) draw themselves whole, after the buckets.
  struct Whole {
    SubMesh* mesh = nullptr;
    const MeshInstance* instance = nullptr;
    matrix4 transform;
  };
  std::vector<Whole> wholes;
  // The bucket found last, a shortcut for runs of submissions with the same block. It must be
  // forgotten when the pools are reset, since its node will be reused for another block.
  ShaderBucket* lastShader = nullptr;
  uint32_t submissions = 0;

  // Finds the bucket by linear search, or takes a pooled node. Such a node may still hold the
  // texture list of an earlier batch, which is why the list is cleared.
  ShaderBucket* shaderBucketOf(CompoundStateBlock* block) {
    if (lastShader != nullptr && lastShader->block == block) return lastShader;
    for (ShaderBucket* bucket : shaders)
      if (bucket->block == block) return lastShader = bucket;
    ShaderBucket* bucket = shaderBuckets.GetNode();
    bucket->block = block;
    bucket->firstSubmission = submissions;
    bucket->textures.clear();
    shaders.push_back(bucket);
    return lastShader = bucket;
  }

  TextureBucket* textureBucketOf(ShaderBucket& shader, uint32_t key) {
    for (TextureBucket* bucket : shader.textures)
      if (bucket->key == key) return bucket;
    TextureBucket* bucket = textureBuckets.GetNode();
    bucket->key = key;
    bucket->ordinary.clear();
    bucket->goblins.clear();
    shader.textures.push_back(bucket);
    return bucket;
  }

  void drawShader(ShaderBucket& shader, Stats& stats);
  void drawTextures(const TextureBucket& bucket, CompoundStateBlock* block, uint32_t pass,
                    const StateCommandBlock* commands, Stats& stats);
};

MeshBatcher* MeshBatcher::s_instance = nullptr;

MeshBatcher::MeshBatcher() : m_data(std::make_unique<Data>()) {}
// Defined here because destroying the owned Data needs its complete type.
MeshBatcher::~MeshBatcher() = default;

bool MeshBatcher::Startup() {
  if (s_instance != nullptr) return false;
  s_instance = new MeshBatcher();
  return true;
}

bool MeshBatcher::Shutdown() {
  // Deleting null does nothing, so a second call is harmless.
  delete s_instance;
  s_instance = nullptr;
  return true;
}

MeshBatcher* MeshBatcher::Instance() { return s_instance; }

void MeshBatcher::AttachGL(rndTable* table) { m_data->gl = table; }

uint32_t MeshBatcher::GetRecordBlocks() const { return m_data->records.Blocks(); }
uint32_t MeshBatcher::GetRecordPeak() const { return m_data->records.Peak(); }

// Empties the lists before the pools take their nodes back, as the buckets are reached through
// those lists. Clearing keeps the vectors' capacity, so a batch of similar size needs few new
// allocations.
void MeshBatcher::StartBatch() {
  Data& d = *m_data;
  d.wholes.clear();
  for (ShaderBucket* shader : d.shaders) {
    for (TextureBucket* bucket : shader->textures) {
      bucket->ordinary.clear();
      bucket->goblins.clear();
    }
    shader->textures.clear();
  }
  d.shaders.clear();
  d.lastShader = nullptr;
  d.submissions = 0;
  d.records.Reset();
  d.textureBuckets.Reset();
  d.shaderBuckets.Reset();
}

void MeshBatcher::SubmitMesh(SubMesh* mesh, const MeshInstance* instance, const matrix4& transform, float fade,
                             bool goblin) {
  // A null mesh fails the cast and then the second test, so it is dropped.
  if (auto* basic = dynamic_cast<BasicMesh*>(mesh)) SubmitMesh(basic, instance, transform, fade, goblin);
  else if (mesh != nullptr) m_data->wholes.push_back({mesh, instance, transform});
}

void MeshBatcher::SubmitMesh(BasicMesh* mesh, const MeshInstance* instance, const matrix4& transform, float fade,
                             bool goblin) {
  if (mesh == nullptr) return;
  Data& d = *m_data;
  // With an override block set, all groups use that block and key 0, which puts them in one
  // texture bucket whatever their own materials are.
  CompoundStateBlock* override = getOverrideShaderBlock();
  for (int g = 0; g < mesh->getNumTriGroups(); ++g) {
    const BasicMesh::TriGroup* group = mesh->getTriGroup(g);
    CompoundStateBlock* block = override;
    uint32_t key = 0;
    if (block == nullptr) {
      // Without an override, a group whose shader index gives no block is left out, as is every
      // group when there is no instance.
      if (instance == nullptr || (block = instance->getBlock(group->material)) == nullptr) continue;
      const StateVariableInstance* vars = instance->getVariable(group->material);
      key = vars != nullptr ? vars->getTextureCRC() : 0;
    }
    // The node may come from an earlier batch, so all of its fields are set.
    MeshBucket* record = d.records.GetNode();
    record->group = group;
    record->mesh = mesh;
    record->shaderIndex = group->material;
    record->instance = instance;
    record->transform = transform;
    record->fade = fade;
    TextureBucket* bucket = d.textureBucketOf(*d.shaderBucketOf(block), key);
    (goblin ? bucket->goblins : bucket->ordinary).push_back(record);
    // Counted after the bucket is chosen, so a shader bucket first needed by the fourth record
    // gets 3 as its firstSubmission.
    ++d.submissions;
  }
}

void MeshBatcher::Render(const Camera&) {
  Data& d = *m_data;
  // Sorting pointers in place allocates nothing.
  std::sort(d.shaders.begin(), d.shaders.end(), [](const ShaderBucket* a, const ShaderBucket* b) {
    // Blocks are ordered by key, then by name, then by first use. std::sort is not stable, and the
    // last step gives blocks with equal key and name a fixed order.
    if (a->block->getKey() != b->block->getKey()) return a->block->getKey() < b->block->getKey();
    if (a->block->getName() != b->block->getName()) return a->block->getName() < b->block->getName();
    return a->firstSubmission < b->firstSubmission;
  });
  for (ShaderBucket* shader : d.shaders) {
    if (shader->block->getName() == kUndrawnBlock) continue;
    std::sort(shader->textures.begin(), shader->textures.end(),
              [](const TextureBucket* a, const TextureBucket* b) { return a->key < b->key; });
    d.drawShader(*shader, m_stats);
  }
  for (const Data::Whole& whole : d.wholes) {
    d.gl->pushMatrix();
    d.gl->multMatrix(whole.transform);
    whole.mesh->render(whole.instance, Mesh::LockDefault, 0, 1.0f, vector4(1.0f, 1.0f, 1.0f, 1.0f));
    d.gl->popMatrix();
  }
}

// Passes are the outer loop, so the state of a pass is set once for all its texture buckets and
// undone once after them. With 2 passes and 3 filled texture buckets, the pass state runs twice
// and drawTextures six times.
void MeshBatcher::Data::drawShader(ShaderBucket& shader, Stats& stats) {
  ++stats.shaders;
  CompoundStateBlock* block = shader.block;
  const uint32_t passes = std::min(block->getNumBlocks(), CompoundStateBlock::kMaxPasses);
  const NoTextureCommands noTextures;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    const std::shared_ptr<StateCommandBlock> commands = block->getBlock(pass);
    if (commands != nullptr) commands->execute(&noTextures);
    ++stats.passes;
    // drawTextures takes the front record of one of the two lists, so a bucket with both empty
    // must not reach it.
    for (const TextureBucket* bucket : shader.textures)
      if (!bucket->ordinary.empty() || !bucket->goblins.empty()) drawTextures(*bucket, block, pass, commands.get(), stats);
    if (const std::shared_ptr<StateCommandBlock> inverse = block->getInvBlock(pass)) inverse->execute();
  }
}

// Draws one texture bucket for one pass: textures are bound once, then each record sets its other
// variables, colour and matrix. The lookups go through the instance's current list at draw time,
// so it should be the same list as at submission.
void MeshBatcher::Data::drawTextures(const TextureBucket& bucket, CompoundStateBlock* block, uint32_t pass,
                                     const StateCommandBlock* commands, Stats& stats) {
  ++stats.mats;
  const bool hasVariables = !block->getVariables().empty();
  // A record's variable store indexes its own block's variables: only records bound to this
  // very block (not drawn under an override) may push their values into it.
  auto ownStore = [block](const MeshBucket& record) -> const StateVariableInstance* {
    if (record.instance == nullptr || record.instance->getBlock(record.shaderIndex) != block) return nullptr;
    return record.instance->getVariable(record.shaderIndex);
  };
  // One record stands for the whole bucket when binding textures, as all its records share the
  // texture key. Goblins supply it only if there are no ordinary records.
  const MeshBucket& first = *(bucket.ordinary.empty() ? bucket.goblins.front() : bucket.ordinary.front());
  if (hasVariables) {
    if (const StateVariableInstance* vars = ownStore(first)) {
      const PassVariables textures(commands, true);
      // The texture values have to be written before the binds below are executed, since those
      // binds are what put them to use.
      block->writeVariables(*vars, &textures);
    }
  }
  if (commands != nullptr) {
    const TextureCommands binds(*gl);
    commands->execute(&binds);
  }
  const PassVariables values(commands, false);
  const bool lightPass = commands != nullptr && commands->getName() == "light";
  for (const std::vector<MeshBucket*>* list : {&bucket.ordinary, &bucket.goblins}) {
    const BasicMesh::TriGroup* previous = nullptr;
    for (const MeshBucket* record : *list) {
      // Pass masks belong to the instance, so objects in the same bucket can differ in which
      // passes they draw. A record without an instance draws every pass.
      if (record->instance != nullptr && !record->instance->isBlockActive(record->shaderIndex, pass)) continue;
      ++stats.trigroups;
      const bool faded = record->fade < 1.0f;
      vector4 saved;
      if (faded) {
        saved = gl->getVertexColour();
        // The light pass follows a curve that stays near full alpha for most of the fade: at fade
        // 0.5 it gives 1 - 0.5^5.2, about 0.97, where other passes use 0.5.
        const float alpha = lightPass ? 1.0f - std::pow(1.0f - record->fade, 5.2f) : record->fade;
        gl->setVertexColour(vector4(1.0f, 1.0f, 1.0f, alpha));
      }
      if (hasVariables) {
        if (const StateVariableInstance* vars = ownStore(*record)) block->executeVariables(*vars, &values);
      }
      // Consecutive records of the same group share one apply. Drawn records A, A, B give two
      // applies and one avoided; A, B, A give three applies, as only the previous group is
      // compared.
      if (record->group != previous) {
        if (previous != nullptr) previous->unapply();
        record->group->apply();
        ++stats.applies;
        previous = record->group;
      } else {
        ++stats.appliesAvoided;
      }
      // The push and pop keep one record's transform from adding to the next.
      gl->pushMatrix();
      gl->multMatrix(record->transform);
      record->group->doRenderSimple();
      gl->popMatrix();
      // Puts back the colour saved above, so that a following record without fade is not drawn
      // with this alpha.
      if (faded) gl->setVertexColour(saved);
    }
    // Releases the last group applied; previous is still null if every record of the list was
    // skipped. The goblin list starts anew with its own apply.
    if (previous != nullptr) previous->unapply();
  }
}
