// MD5 throughput over one buffer, beside OpenSSL's MD5 on the same bytes when the build links
// libcrypto and says so with VR2_BENCH_OPENSSL.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/md5.h"

#if __has_include(<openssl/md5.h>) && defined(VR2_BENCH_OPENSSL)
#define VR2_WITH_OPENSSL 1
// The one-shot MD5 call is deprecated in OpenSSL 3 but is the direct counterpart here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>
#endif

namespace {

std::vector<uint8_t> Buffer(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 16);
  }
  return bytes;
}

void BM_MD5(benchmark::State& state) {
  const auto bytes = Buffer(size_t(state.range(0)));
  uint8_t digest[MD5::DIGEST_SIZE];
  class MD5 md5;  // "class": OpenSSL's function of the same name hides the type
  for (auto _ : state) {
    md5.AddValues(bytes.data(), bytes.size());
    md5.GetMD5Hash(digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MD5)->Arg(64)->Arg(4096)->Arg(1 << 20);

#ifdef VR2_WITH_OPENSSL
void BM_OpenSSL_MD5(benchmark::State& state) {
  const auto bytes = Buffer(size_t(state.range(0)));
  unsigned char digest[MD5_DIGEST_LENGTH];
  for (auto _ : state) {
    ::MD5(bytes.data(), bytes.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenSSL_MD5)->Arg(64)->Arg(4096)->Arg(1 << 20);
#endif

}  // namespace
