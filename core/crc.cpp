#include "core/crc.h"

#include <libdeflate.h>

#include "core/debug.h"

void CRC::AddValues(const void* data, unsigned long len) {
  if (len == 0) return;
  // The CRC-32 of gzip and zlib, continued from m_crc: libdeflate's takes the full length and
  // runs several times as fast as zlib's on a large save image.
  m_crc = libdeflate_crc32(m_crc, data, len);
  m_count += static_cast<uint32_t>(len);
}

CRCStream::CRCStream(CRC* crc) : m_crc(crc) {
  dbAssert(crc != nullptr);
  ByteStream::SetStreamMode(SM_Write);
}

unsigned long CRCStream::Write(const void* src, unsigned long len) {
  if (len == 0) return 0;
  m_crc->AddValues(src, len);
  m_count += static_cast<uint32_t>(len);
  return len;
}
