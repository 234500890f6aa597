#pragma once
// Texture data upload: whole and partial images in each TextureFormat at the user's texture
// quality, copies from the frame buffer, the bits per texel an image takes in video memory,
// and the software S3TC decoder for cards without compressed textures.

#include <cstdint>
#include <memory>

#include "render/rgltypes.h"

/// Decodes a DXT1, DXT3 or DXT5 image of width × height into RGBA bytes (four per texel,
/// rows of max(width, 4) texels, max(height, 4) rows: whole 4 × 4 blocks); null for a format
/// that is not compressed. data holds max(width / 4, 1) × max(height / 4, 1) blocks.
std::unique_ptr<unsigned char[]> convertDXTtoNewRaw(TextureFormat format, unsigned int width,
                                                    unsigned int height, const unsigned char* data);

/// Decodes the colour half of a block (8 bytes) into 16 RGBA texels, row by row.
void getDXT1Block(const unsigned char* block, unsigned char out[16][4]);
/// Decodes the interpolated alpha half of a DXT5 block (8 bytes) into 16 alphas.
void getDXT5AlphaBlock(const unsigned char* block, unsigned char out[16]);

/// Frees the scratch buffer of widened texels and makes a fresh 64 × 64 one (at start-up).
void rglStartupTextureData();
