/*
 * Checks that a dictionary turns texts into keys and back. A key is the text's hash, moved on to
 * the next number when another text already holds it, so keys can depend on the order of
 * insertion. A dictionary made with false folds case and shortens long texts before storing them;
 * one made with true does neither.
 */
#include "core/dictionary.h"

#include <gtest/gtest.h>

#include <string>

#include "core/strings.h"

namespace {

TEST(Dictionary, CaseInsensitiveFoldsToLowerCase) {
  Dictionary dict(false);
  unsigned long foo = dict.GetKey("Foo");
  EXPECT_EQ(dict.GetKey("FOO"), foo);
  EXPECT_EQ(foo, hashString("foo"));
  EXPECT_STREQ(dict.GetString(foo), "foo");
}

TEST(Dictionary, CaseSensitiveKeepsSpellingsApart) {
  Dictionary dict(true);
  unsigned long foo = dict.GetKey("Foo");
  unsigned long upper = dict.GetKey("FOO");
  EXPECT_NE(foo, upper);
  EXPECT_STREQ(dict.GetString(foo), "Foo");
  EXPECT_STREQ(dict.GetString(upper), "FOO");
}

TEST(Dictionary, CollidingHashTakesTheNextKey) {
  // Two texts known to share one hash value.
  const char* first = "name61136";
  const char* second = "name119631";
  ASSERT_EQ(hashString(first), hashString(second));
  Dictionary dict(true);
  unsigned long a = dict.GetKey(first);
  unsigned long b = dict.GetKey(second);
  EXPECT_EQ(a, hashString(first));
  // The cast keeps the expected key within 32 bits, even where unsigned long is wider.
  EXPECT_EQ(b, static_cast<uint32_t>(a + 1));
  // Asking again must step past the first text and find the same key, not add a third entry.
  EXPECT_EQ(dict.GetKey(second), b);
  EXPECT_EQ(dict.GetKey(first), a);
  EXPECT_STREQ(dict.GetString(b), second);
}

TEST(Dictionary, UnknownKeyGivesEmptyText) {
  Dictionary dict(false);
  dict.GetKey("a");
  EXPECT_STREQ(dict.GetString(hashString("b")), "");
  // One past the 32-bit range; it must not be cut down to key 0.
  EXPECT_STREQ(dict.GetString(0x100000000ul), "");
}

TEST(Dictionary, CaseInsensitiveCutsLongTexts) {
  std::string longText(1500, 'X');
  Dictionary dict(false);
  unsigned long key = dict.GetKey(longText.c_str());
  EXPECT_EQ(std::string(dict.GetString(key)), std::string(1023, 'x'));
  // The sensitive dictionary keeps the whole text.
  Dictionary sensitive(true);
  EXPECT_EQ(std::string(sensitive.GetString(sensitive.GetKey(longText.c_str()))), longText);
}

}  // namespace
