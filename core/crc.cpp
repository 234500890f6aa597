#include "core/crc.h"

#include <zlib.h>

#include "core/debug.h"

void CRC::AddValues(const void* data, unsigned long len) {
  if (len == 0) return;
  // crc32_z takes the full length; crc32 would cut it to 32 bits.
  m_crc = static_cast<uint32_t>(crc32_z(m_crc, static_cast<const Bytef*>(data), len));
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
