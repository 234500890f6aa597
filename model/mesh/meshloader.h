#pragma once
// The model loader: turns the "VRMD" form of a model file (extension "vod") into a ParentMesh.
// The loader opens no files: a caller creates the chunk reader, adds handlers of its own, asks
// MeshLoader::addIFFParseHandlers for the model handlers, and parses. loadModel does all of that
// for a stream.
//
// Model files are outside input (mods): every read is bounded by its chunk, and counts, strings,
// level, position and primitive indices are checked. A bad file fails its load: the message
// names the file and the chunk, is traced and kept (MeshLoader::lastError), the half-built model
// is released, its lights are not added and the result slot is left null. Old goblin chunks
// only add warning text.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

class IFF;
class IFFChunk;
class ByteStream;
class ParentMesh;

namespace MeshLoader {

/// Registers the VRMD form handler on iff. After the caller's parse, *result holds the loaded
/// model of the last VRMD form (owned by the caller), or null when that form failed; it is
/// untouched without a VRMD form. warnings (may be null) collects the old-goblin warnings.
void addIFFParseHandlers(IFF* iff, ParentMesh** result, std::string* warnings);

/// Reads a whole model file from stream; the model, or null (lastError says why).
ParentMesh* loadModel(ByteStream* stream, std::string* warnings = nullptr);

/// The message of the last failed load ("" after a load that succeeded).
const std::string& lastError();

/// Embedded textures are skipped (the "quickLoad" option, read at the first load, sets it).
void setQuickLoad(bool on);

}  // namespace MeshLoader

/// The loader's current scale (SCAL), reset to 1 at each VRMD form; nothing applies it.
void iffSetScale(float scale);
float iffGetScale();

/// Converts each whole 32-bit word of a named shader parameter's value from the file's
/// little-endian order to the host's, for the names that hold such words (compared without
/// regard to case); true when the name is one of them.
bool swap_shader_parameters(const char* name, void* value, std::size_t size);
