// A unit test with a planted heap overflow: the sanitizer flavour must fail it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

TEST(SanitizerCheck, WritesPastAHeapBlock) {
  const auto block = std::make_unique<char[]>(8);
  volatile size_t length = 9;
  std::memset(block.get(), 'x', length);
  EXPECT_EQ(block[0], 'x');
}
