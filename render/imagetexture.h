#pragma once
// Textures embedded in model files, and mip chains built in memory from one picture.
//
// An embedded texture is outside input: sizes are bounded like the image readers' and a
// chunk that is short, names an unknown format or a size past the caps fails that texture
// with a trace (null) and leaves no registry entry. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "render/rgltypes.h"

class IFFChunk;
class Texture;

/// One level of a chain: its size and its bytes (null until filled).
struct MipStruct {
  int width = 0;
  int height = 0;
  std::unique_ptr<unsigned char[]> data;
};

/// Reads an embedded texture from chunk and hands its name back; the texture (one registry
/// reference counted for the caller) shared by every model embedding the same name, or null
/// for an empty name or a chunk that cannot be read.
Texture* imageGetTexture(IFFChunk* chunk, std::string& name);
/// Reads one level of width × height in format into out (imageLevelBytes of it); false for an
/// unknown format or a short chunk.
bool imageReadTexture(IFFChunk* chunk, int width, int height, TextureFormat format, void* out);
/// Appends the chain of pixels (width × height in format) to mips: the full chain down to
/// 1 × 1 with fullChain, else the full and half sizes; in low-texture mode the first level
/// larger than 1 in both sides is left out. False, mips unchanged, when mips is not empty or
/// the format is unknown.
bool imageMakeMipmaps(TextureFormat format, int width, int height, const unsigned char* pixels,
                      std::vector<MipStruct>& mips, bool fullChain);
/// Frees every level's bytes; the levels stay.
void imageFreeMipmaps(std::vector<MipStruct>& mips);
