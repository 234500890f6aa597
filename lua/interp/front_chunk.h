#pragma once
// Constants of the published precompiled-chunk format, shared by its writer and its reader.

#include <cstdint>

namespace lua4 {

inline constexpr char CHUNK_ESCAPE = '\033';
inline constexpr char CHUNK_SIGNATURE[] = "Lua";
inline constexpr int CHUNK_VERSION = 0x40;
/// Written as a number so that the reader can check the number format.
inline constexpr double CHUNK_TEST_NUMBER = 3.14159265358979323846E8;
/// Ends the encoded line information of a function.
inline constexpr int32_t LINE_INFO_END = INT32_MAX;

}  // namespace lua4
