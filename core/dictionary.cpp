/*
 * Turns texts into 32-bit keys and back: GetKey folds the text if needed, hashes it and probes the
 * map that GetString reads.
 */
#include "core/dictionary.h"

#include <cstring>

#include "core/strings.h"

Dictionary::Dictionary(bool caseSensitive) : m_caseSensitive(caseSensitive) {}

unsigned long Dictionary::GetKey(const char* text) {
  if (!text) text = "";
  std::string folded;
  if (!m_caseSensitive) {
    folded.assign(text, ::strnlen(text, MAX_FOLDED_LENGTH));
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    text = folded.c_str();
  }
  uint32_t key = hashString(text);
  // Linear probing: a taken key moves the text to the next free one (wrapping at 2^32).
  for (auto it = m_strings.find(key); it != m_strings.end(); it = m_strings.find(key)) {
    if (it->second == text) return key;
    // If A and B both hash to 7, A added first gets 7 and B gets 8.
    ++key;
  }
  m_strings.emplace(key, text);
  return key;
}

const char* Dictionary::GetString(unsigned long key) const {
  // Without this test the cast would fold a wider key onto a stored one.
  if (key > UINT32_MAX) return "";
  auto it = m_strings.find(static_cast<uint32_t>(key));
  return it == m_strings.end() ? "" : it->second.c_str();
}
