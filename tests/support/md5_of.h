#pragma once
// The MD5 digest of a text, as rule sets, levels and determinism traces are named by theirs.

#include <cstdint>
#include <string>

#include "core/md5.h"

namespace vr2test {

inline MD5Hash Md5Of(const std::string& text) {
  MD5 md5;
  md5.AddValues(text.data(), text.size());
  uint8_t digest[MD5::DIGEST_SIZE];
  md5.GetMD5Hash(digest);
  return MD5Hash(digest);
}

}  // namespace vr2test
