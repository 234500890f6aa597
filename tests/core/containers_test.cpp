/*
 * Tests the small container types one after another, along with the reference-counted callback
 * handles. For the vectors the interest is in where elements live, how capacity grows and whether
 * each object is destroyed exactly once. The other tests fix index arithmetic, ordering and
 * ownership rules that callers can rely on. The tests are independent of each other; the one
 * shared counter is reset by the test that uses it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/containers/array2d.h"
#include "core/containers/bitset_fixed.h"
#include "core/containers/callback.h"
#include "core/containers/mapvector.h"
#include "core/containers/smallvector.h"
#include "core/containers/vector_eraseback.h"
#include "core/fstring.h"

namespace {

// Copies into a std::vector so that a whole sequence can be compared at once and printed when it
// differs.
template <typename T, uint32_t N>
std::vector<T> contents(const smallvector<T, N>& v) {
  return std::vector<T>(v.begin(), v.end());
}

// Inline elements are stored inside the vector object itself, so their address falls within its
// own bytes, while a heap block lies outside them.
template <typename T, uint32_t N>
bool isInline(const smallvector<T, N>& v) {
  const auto* self = reinterpret_cast<const unsigned char*>(&v);
  const auto* data = reinterpret_cast<const unsigned char*>(v.begin());
  return data >= self && data < self + sizeof v;
}

// Counts live objects, so that a missing or doubled destruction shows.
struct Counted {
  static int live;
  int value = 0;
  Counted(int v = 0) : value(v) { ++live; }
  Counted(const Counted& other) : value(other.value) { ++live; }
  // Assignment neither creates nor ends an object, so it leaves the count alone. Declaring the
  // copy constructor also means there is no implicit move constructor, so moved elements are
  // counted as copies.
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
  bool operator==(const Counted& other) const { return value == other.value; }
};
int Counted::live = 0;

TEST(SmallVector, GrowsInPowersOfTwoAndKeepsOrder) {
  smallvector<int, 5> v;
  for (int i = 1; i <= 5; ++i) v.push_back(i);
  EXPECT_TRUE(isInline(v));
  EXPECT_EQ(v.capacity(), 5u);
  v.push_back(6);
  EXPECT_FALSE(isInline(v));
  // The sixth element no longer fits in 5, and the next power of two is 8. The ninth then leads to
  // 16 and the seventeenth to 32.
  EXPECT_EQ(v.capacity(), 8u);
  EXPECT_EQ(contents(v), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  for (int i = 7; i <= 9; ++i) v.push_back(i);
  EXPECT_EQ(v.capacity(), 16u);
  for (int i = 10; i <= 17; ++i) v.push_back(i);
  EXPECT_EQ(v.capacity(), 32u);
  for (uint32_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], static_cast<int>(i + 1));

  smallvector<int, 10> ten;
  for (int i = 0; i < 11; ++i) ten.push_back(i);
  // From 10 the vector goes to 16, the next power of two, and not to twice its size.
  EXPECT_EQ(ten.capacity(), 16u);
}

TEST(SmallVector, ReserveAndResizeUseTheExactCountAndNeverShrink) {
  smallvector<int, 4> v;
  v.reserve(12);
  // An explicit request is taken exactly, but the thirteenth push_back rounds up to 16 again.
  EXPECT_EQ(v.capacity(), 12u);
  for (int i = 0; i < 13; ++i) v.push_back(i);
  EXPECT_EQ(v.capacity(), 16u);
  v.resize(0);
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.capacity(), 16u);
  EXPECT_FALSE(isInline(v));

  smallvector<int, 4> r;
  r.resize(7, 3);
  EXPECT_EQ(r.capacity(), 7u);
  EXPECT_EQ(contents(r), std::vector<int>(7, 3));
  // The fill value 9 has no effect when the size goes down.
  r.resize(2, 9);
  EXPECT_EQ(contents(r), (std::vector<int>{3, 3}));
}

TEST(SmallVector, InsertAndErase) {
  smallvector<int, 4> v;
  for (int i : {1, 2, 3}) v.push_back(i);
  int* at = v.insert(v.begin() + 1, 7);
  EXPECT_EQ(*at, 7);
  EXPECT_EQ(contents(v), (std::vector<int>{1, 7, 2, 3}));
  // Inserting into a full inline vector moves it to the heap first.
  at = v.insert(v.begin(), 0);
  // The position passed in pointed to the inline storage. The returned one points into the new
  // heap block, so a caller must go on with the result and not with the old pointer.
  EXPECT_EQ(at, v.begin());
  EXPECT_EQ(contents(v), (std::vector<int>{0, 1, 7, 2, 3}));
  v.insert(v.end(), 8);
  EXPECT_EQ(contents(v), (std::vector<int>{0, 1, 7, 2, 3, 8}));

  smallvector<int, 4> e;
  for (int i : {1, 2, 3, 4}) e.push_back(i);
  // Removes the range from index 1 up to but not including 3, that is 2 and 3, and returns the
  // place where 4 now stands.
  EXPECT_EQ(e.erase(e.begin() + 1, e.begin() + 3), e.begin() + 1);
  EXPECT_EQ(contents(e), (std::vector<int>{1, 4}));
  e.erase(e.begin());
  EXPECT_EQ(contents(e), (std::vector<int>{4}));
}

TEST(SmallVector, AssignAndCopy) {
  smallvector<int, 5> v;
  for (int i = 0; i < 6; ++i) v.push_back(i);
  const int three[] = {7, 8, 9};
  v.assign(three, three + 3);
  EXPECT_EQ(contents(v), (std::vector<int>{7, 8, 9}));
  // Six elements had moved the vector to a heap block of 8. Three would fit inline again, but
  // assign keeps the block it has.
  EXPECT_EQ(v.capacity(), 8u);

  smallvector<int, 5> w;
  const int nine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  w.assign(nine, nine + 9);
  // Assigning to an empty vector allocates exactly the nine needed, with no rounding to 16.
  EXPECT_EQ(w.capacity(), 9u);
  EXPECT_EQ(contents(w), std::vector<int>(nine, nine + 9));

  // A copy of a heap vector whose elements fit in N is inline.
  smallvector<int, 5> copy(v);
  EXPECT_TRUE(isInline(copy));
  EXPECT_EQ(contents(copy), contents(v));
  copy = w;
  EXPECT_EQ(contents(copy), contents(w));
  // Assigning to itself must keep the elements; clearing the target before copying would lose
  // them.
  copy = copy;
  EXPECT_EQ(contents(copy), contents(w));
}

TEST(SmallVector, ElementsAreConstructedAndDestroyedOnce) {
  // The counter is static, so it is reset here instead of trusting what ran before.
  Counted::live = 0;
  {
    smallvector<Counted, 2> v;
    for (int i = 0; i < 5; ++i) v.push_back(Counted(i));
    // Each temporary ends with its own statement, so the count equals the size of the vector. It
    // then follows the size: one more makes 6, three fewer 3, and the resize 6 again.
    EXPECT_EQ(Counted::live, 5);
    v.insert(v.begin() + 2, Counted(42));
    EXPECT_EQ(Counted::live, 6);
    v.erase(v.begin(), v.begin() + 3);
    EXPECT_EQ(Counted::live, 3);
    v.resize(6, Counted(1));
    EXPECT_EQ(Counted::live, 6);
    const Counted two[] = {Counted(1), Counted(2)};
    v.assign(two, two + 2);
    // The six old elements must be gone, or the count would be higher.
    EXPECT_EQ(Counted::live, 4);  // two in v, two in the array
    smallvector<Counted, 2> copy(v);
    EXPECT_EQ(Counted::live, 6);
  }
  // Leaving the block destroys the copy, the array and the vector; any other number means an
  // object was missed or destroyed twice.
  EXPECT_EQ(Counted::live, 0);

  // Owning element types (run under the address sanitizer this also shows leaks).
  smallvector<fstring<64>, 10> folders;
  // Twelve elements exceed the ten inline places, so the strings are also carried over to the
  // heap.
  for (int i = 0; i < 12; ++i) folders.push_back(fstring<64>(std::to_string(i).c_str()));
  EXPECT_STREQ(folders[11].c_str(), "11");
  smallvector<std::string, 1> strings;
  // A hundred characters are too long for the usual small-string buffer, so each element owns
  // memory of its own while it is moved about.
  strings.push_back(std::string(100, 'a'));
  strings.push_back(std::string(100, 'b'));
  strings.erase(strings.begin());
  EXPECT_EQ(strings[0], std::string(100, 'b'));
}

TEST(SmallVector, DefctorEmptiesIntoInlineStorage) {
  smallvector<int, 2> v;
  for (int i = 0; i < 5; ++i) v.push_back(i);
  // Unlike resize(0), which keeps the heap block, this goes back to the state of a new vector with
  // capacity 2.
  v.__defctor();
  EXPECT_TRUE(v.empty());
  EXPECT_TRUE(isInline(v));
  EXPECT_EQ(v.capacity(), 2u);
}

TEST(BitsetFixed, SetsBitsInWordsAndRefusesIndicesPastTheEnd) {
  bitset_fixed<42> bits;
  EXPECT_FALSE(bits.test(41));
  bits.set(41, true);
  EXPECT_TRUE(bits.test(41));
  // 41 is 32 + 9, so the bit is number 9 of word 1.
  EXPECT_EQ(bits.word(1), 1u << 9);
  EXPECT_EQ(bits.word(0), 0u);
  bits.set(0, true);
  bits.set(41, false);
  EXPECT_EQ(bits.word(1), 0u);
  EXPECT_EQ(bits.word(0), 1u);

  // Caught by hand because the message is compared too. Index 42 would still fall within the
  // second word, so the limit is the declared number of bits and not the storage.
  try {
    (void)bits.test(42);
    FAIL() << "test(42) did not throw";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "index out of range of bitset_fixed::test");
  }
  try {
    bits.set(42, true);
    FAIL() << "set(42) did not throw";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "index out of range of bitset_fixed::set");
  }

  bitset_fixed<32> one;
  one.set(31, true);
  EXPECT_EQ(one.word(0), 0x80000000u);
  EXPECT_THROW(one.set(32, true), std::out_of_range);
  // 42 bits take two words of 4 bytes, and nothing else is stored.
  EXPECT_EQ(sizeof(bitset_fixed<42>), 8u);
}

TEST(MapVector, InsertKeepsKeysSortedAndNeverReplaces) {
  mapVector<std::string, int, basicstring_less> map;
  EXPECT_TRUE(map.insert({"B", 2}).second);
  EXPECT_TRUE(map.insert({"A", 1}).second);
  auto [it, inserted] = map.insert({"C", 3});
  EXPECT_TRUE(inserted);
  EXPECT_EQ(it->first, "C");
  std::vector<std::string> keys;
  for (const auto& pair : map) keys.push_back(pair.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "B", "C"}));

  // On a duplicate key the returned iterator points to the entry already there, which keeps its
  // value 2.
  auto again = map.insert({"B", 20});
  EXPECT_FALSE(again.second);
  EXPECT_EQ(again.first->second, 2);
  EXPECT_EQ(map.size(), 3u);

  // Lookups by a character array; the order is case-sensitive.
  char key[1024] = "C";
  // The array is 1024 long but the key ends at its terminator, so it matches the one-letter "C".
  ASSERT_NE(map.find(key), map.end());
  EXPECT_EQ(map.find(key)->second, 3);
  EXPECT_EQ(map.find("c"), map.end());
  map.insert({"a", 4});
  EXPECT_EQ((map.end() - 1)->first, "a");  // lower case sorts after upper case
  auto range = map.equal_range("B");
  // Keys are unique, so the range for an existing key holds one entry.
  EXPECT_EQ(range.second - range.first, 1);

  map.clear();
  EXPECT_TRUE(map.empty());
}

TEST(VectorEraseBack, MovesTheLastElementIntoTheHole) {
  std::vector<char> v = {'a', 'b', 'c'};
  vector_eraseback(v, v.begin());
  // The hole is filled from the back, so the order of the elements is not kept.
  EXPECT_EQ(v, (std::vector<char>{'c', 'b'}));
  std::vector<char> w = {'a', 'b', 'c'};
  auto at = vector_eraseback(w, w.begin() + 2);
  EXPECT_EQ(w, (std::vector<char>{'a', 'b'}));
  // Removing the last element leaves nothing to move, and the result is the new end.
  EXPECT_EQ(at, w.end());

  // Walking and removing re-examines the element moved into the hole.
  std::vector<char> walk = {'a', 'b', 'c'};
  std::vector<char> visited;
  for (auto it = walk.begin(); it != walk.end();) {
    visited.push_back(*it);
    if (*it == 'b') {
      // No increment on this branch: c has just moved to index 1, and stepping on would skip it.
      it = vector_eraseback(walk, it);
    } else {
      ++it;
    }
  }
  EXPECT_EQ(walk, (std::vector<char>{'a', 'c'}));
  EXPECT_EQ(visited, (std::vector<char>{'a', 'b', 'c'}));
}

TEST(Array2D, StoresRowByRowAndKeepsValuesWhenTheSizeIsUnchanged) {
  Array2D<float> grid;
  EXPECT_EQ(grid.data(), nullptr);
  EXPECT_EQ(grid.begin().element, nullptr);
  grid.SetSize(3, 2);
  EXPECT_EQ(grid.GetSize(), 6u);
  grid.FillValue(0.5f);
  grid.SetValue(2, 1, 7.0f);
  // With a width of 3, column 2 of row 1 is at 1 * 3 + 2 = 5.
  EXPECT_EQ(grid.data()[5], 7.0f);
  EXPECT_EQ(grid.GetValue(0, 1), 0.5f);
  EXPECT_EQ(grid.end().element - grid.begin().element, 6);
  EXPECT_EQ(grid.begin().owner, &grid);

  grid.SetSize(3, 2);
  EXPECT_EQ(grid.GetValue(2, 1), 7.0f);
  grid.SetSize(2, 3);
  // Two by three also makes six elements, and this cell again has index 2 * 2 + 1 = 5, where the 7
  // was. Reading 0 shows that a changed shape gets a new array even when the element count is the
  // same.
  EXPECT_EQ(grid.GetValue(1, 2), 0.0f);  // a new array starts zeroed

  grid.SetSize(0, 5);
  // A zero in either dimension would give no elements; here the old array is dropped and the data
  // pointer is null again.
  EXPECT_EQ(grid.data(), nullptr);
  EXPECT_EQ(grid.GetSize(), 0u);
  EXPECT_EQ(grid.begin().element, grid.end().element);
}

// A callback that records its destruction.
struct Probe : Callback::Obj1wRetInternal<bool, int> {
  // Points to a flag of the test, which must outlive the probe because the destructor writes to
  // it.
  bool* destroyed;
  explicit Probe(bool* flag) : destroyed(flag) {}
  ~Probe() override { *destroyed = true; }
  bool Do(int argument) const override { return argument > 0; }
};

TEST(Callback, HandlesShareOneReferenceCountedTarget) {
  bool destroyed = false;
  // The handles own the probe once it is bound, so the test never deletes it and may use this
  // pointer only while a handle still holds it.
  auto* probe = new Probe(&destroyed);
  auto* first = new Callback::Obj1wRet<bool, int>();
  first->Bind(probe);
  EXPECT_EQ(probe->RefCount(), 1);
  EXPECT_TRUE((*first)(5));
  EXPECT_FALSE((*first)(-5));

  Callback::Obj1wRet<bool, int> second(*first);
  EXPECT_EQ(probe->RefCount(), 2);
  // Destroying a handle gives up one reference, and the second handle keeps the target alive.
  delete first;
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(probe->RefCount(), 1);
  EXPECT_TRUE(second(1));

  Callback::Obj1wRet<bool, int> third;
  third = second;
  // Self-assignment must leave the count at 2, neither adding a reference nor losing one.
  third = third;
  EXPECT_EQ(probe->RefCount(), 2);
  third.reset();
  EXPECT_FALSE(third.IsBound());
  // This is the last handle, so its reset destroys the target.
  second.reset();
  EXPECT_TRUE(destroyed);
}

}  // namespace
