/*
 * Checks that objects described by tables of SaveData rows can be written to an image and read
 * back, in text and binary mode. The tests write through a SaveGameData opened on memory, hand its
 * bytes to a second SaveGameData and restore into fresh objects, so a matching value must have
 * come from the image. Loads with references keep a fixed order: restoreIDMap makes the listed
 * objects, restore points fields at them, and loadObjectDatabase fills them. Holder drives the row
 * kinds, Plain the handling of tables and keys. The later tests feed in cut, forged or unsupported
 * data and compare the failure text and place.
 */
#include "app/savegame/savegamedata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "save_fakes.h"
#include "support/report_capture.h"
#include "support/save_image.h"

namespace {

using vr2test::FakeObject;
using vr2test::FakeSelection;

// Embedded saveable that tells two row kinds apart: m_posts counts postRestore calls and has no
// row of its own, so a load changes it by running that step and not by reading data.
struct Point3 : Saveable {
  int32_t m_value = 0;
  int m_posts = 0;
  bool save(SaveGameData* d, SaveType t) override { return d->saveChunks("Point3", this, kRows, 1, t); }
  bool restore(SaveGameData* d) override { return d->readChunks("Point3", this, kRows, 1); }
  void postRestore() override { ++m_posts; }
  const char* saveToken() override { return "Point3"; }
  static const SaveData kRows[1];
};
const SaveData Point3::kRows[1] = {VR2_SAVE_ROW(Point3, m_value, 1, 4, SK_Records, 1)};

// Saved through its absolute address instead of an offset into an object. Being shared by the
// whole program, it has to be cleared before a load for the check to mean anything.
uint32_t s_global = 0;

// A holder of a field of every kind.
struct Holder : Saveable {
  int32_t m_ints[2] = {};
  uint16_t m_short = 0;
  double m_double = 0;
  // Released with std::free, so whatever is stored here has to come from malloc, as it does in
  // fill.
  uint8_t* m_block = nullptr;
  char m_names[2][8] = {};
  std::string m_string;
  std::wstring m_wide;
  Point3 m_points[2];
  // Owned by the holder. A load gets a new one from the SelectionCreate hook, which uses plain
  // new, matching the delete in the destructor.
  FakeSelection* m_selection = nullptr;
  // fill leaves this null, so the round trip also covers a selection pointer that points to
  // nothing.
  FakeSelection* m_noSelection = nullptr;
  // The pointers here and in the list, the deque and m_ptr are borrowed. The objects belong to the
  // test that saves or, after a load, to FakeObject::made().
  std::vector<FakeObject*> m_vector;
  std::list<FakeObject*> m_list;
  std::deque<FakeObject*> m_deque;
  FakeObject* m_ptr = nullptr;
  Point3 m_post;
  uint32_t m_random[5] = {};
  std::vector<vector3> m_v3s;
  std::vector<SaveFourWords> m_path;
  std::vector<matrix3> m_matrices;
  std::list<std::string> m_strings;
  std::vector<float> m_floats;
  std::list<vector3> m_v3list;
  // Does not come back unchanged: the SobIDSetLoadID hook adds 1000 to the id that was saved.
  unsigned m_id = 0;
  int32_t m_callback = 0;

  ~Holder() override {
    std::free(m_block);
    delete m_selection;
    delete m_noSelection;
  }
  bool save(SaveGameData* d, SaveType t) override { return d->saveChunks("Holder", this, kRows, std::size(kRows), t); }
  bool restore(SaveGameData* d) override { return d->readChunks("Holder", this, kRows, std::size(kRows)); }
  const char* saveToken() override { return "Holder"; }
  // The size is fixed here and the rows are listed below. A list shorter than 26 would still
  // compile and leave zero-filled rows that std::size counts, so change both together.
  static const SaveData kRows[26];
};

// Writes double the field so that the round trip shows both callbacks ran: 21 is stored as 42 and
// halved to 21 again. Had a plain record been written instead, loadCallback would give 10.
bool saveCallback(void* field, SaveGameData* d, SaveType) {
  d->stream()->Write(static_cast<unsigned>(*static_cast<int32_t*>(field) * 2));
  return true;
}
// Undoes the doubling of saveCallback. If the stream has no number to give, it returns false and
// leaves the field as it was.
bool loadCallback(void* field, SaveGameData* d) {
  unsigned v = 0;
  if (!d->stream()->Read(v)) return false;
  *static_cast<int32_t*>(field) = static_cast<int32_t>(v / 2);
  return true;
}

// The two numbers in a row are the element count and the element size, as in 2 and 4 for m_ints.
// The 12 for m_block must equal the size fill allocates. m_marker has no field behind it, just its
// key, and sits mid-table so the rows after it show that reading carries on. The last row puts an
// address where the others put an offset, which SDF_Absolute marks.
const SaveData Holder::kRows[26] = {
    VR2_SAVE_ROW(Holder, m_ints, 2, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_short, 1, 2, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_double, 1, 8, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_block, 1, 12, SK_Block, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_names, 2, 8, SK_CharArrays, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_string, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_wide, 1, 0, SK_WStrings, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_points, 2, sizeof(Point3), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_selection, 1, sizeof(void*), SK_SelectionPtrs, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_noSelection, 1, sizeof(void*), SK_SelectionPtrs, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_vector, 1, 0, SK_PtrVector, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_list, 1, 0, SK_PtrList, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_deque, 1, 0, SK_PtrDeque, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_ptr, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_post, 1, sizeof(Point3), SK_PostSaveables, SDF_Deterministic),
    {"m_marker", 0, 0, 0, SK_KeyOnly, SDF_Deterministic, nullptr, nullptr},
    VR2_SAVE_ROW(Holder, m_random, 1, 20, SK_RandomStates, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_v3s, 1, 1, SK_Vector3Vectors, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_path, 1, 1, SK_FlightPathVectors, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_matrices, 1, 1, SK_Matrix3Vectors, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_strings, 1, 1, SK_StringLists, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_floats, 1, 1, SK_WordVectors, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_v3list, 1, 1, SK_Vector3Lists, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_id, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_callback, 1, 4, SK_Callback, SDF_Deterministic, saveCallback, loadCallback),
    {"s_global", 1, 4, reinterpret_cast<uintptr_t>(&s_global), SK_Records, SDF_Deterministic | SDF_Absolute, nullptr, nullptr},
};

// Gives each test its own set of hooks and the "Ship" factory. m_hooks is destroyed after the test
// body and TearDown, so objects the factory made stay valid through the test's checks unless it
// calls DeleteMade itself.
class SaveImage : public ::testing::Test {
 protected:
  void TearDown() override { s_global = 0; }
  vr2test::FakeWorldHooks m_hooks;
};

// Expects a fresh Holder, since it overwrites m_block and m_selection without releasing them. The
// values are picked to expose mistakes: the selection lists b before a so order counts, m_vector
// has a null in the middle, m_deque holds the same object twice, and "seven77" with its terminator
// fills all 8 bytes of its array. Both objects must live until the save is done.
void fill(Holder& h, FakeObject& a, FakeObject& b) {
  h.m_ints[0] = -5;
  h.m_ints[1] = 0x12345678;
  h.m_short = 0xBEEF;
  h.m_double = 2.5;
  h.m_block = static_cast<uint8_t*>(std::malloc(12));
  // Each byte differs, so a shifted or short copy shows: the last one, index 11, is 33.
  for (int i = 0; i < 12; ++i) h.m_block[i] = static_cast<uint8_t>(i * 3);
  std::strcpy(h.m_names[0], "seven77");
  std::strcpy(h.m_names[1], "b");
  h.m_string = "a string";
  h.m_wide = L"wide";
  h.m_points[0].m_value = 11;
  h.m_points[1].m_value = 22;
  h.m_selection = new FakeSelection;
  h.m_selection->m_entries = {&b, &a};
  h.m_vector = {&a, nullptr, &b};
  h.m_list = {&b};
  h.m_deque = {&a, &a};
  h.m_ptr = &b;
  h.m_post.m_value = 33;
  // Five different words, the last being 0x01010101 * 5 = 0x05050505, which the round trip checks.
  for (uint32_t i = 0; i < 5; ++i) h.m_random[i] = 0x01010101u * (i + 1);
  h.m_v3s = {vector3(1, 2, 3)};
  h.m_path = {SaveFourWords{{1, 2, 3, 4}}};
  h.m_matrices = {matrix3()};
  h.m_strings = {"x", "yz"};
  h.m_floats = {0.5f, -1.0f};
  h.m_v3list = {vector3(4, 5, 6)};
  h.m_id = 77;
  h.m_callback = 21;
  s_global = 0xCAFE;
}

// Saves the object list, the holder and the object database into one image.
std::vector<uint8_t> saveImage(Holder& h, SaveStreamWriteMode mode, SaveType type = ST_Normal) {
  return vr2test::SaveablesImage({&h}, mode, type);
}

// The source objects live in an inner block and are gone before the load. References in the loaded
// holder must therefore lead to the objects the factory made, and the object count of 2 seen
// during restore covers those alone.
TEST_F(SaveImage, EveryKindRoundTripsInBothModes) {
  for (SaveStreamWriteMode mode : {SSWM_Text, SSWM_Binary}) {
    std::vector<uint8_t> image;
    {
      FakeObject a(1), b(2);
      a.m_other = &b;
      Holder h;
      fill(h, a, b);
      image = saveImage(h, mode);
    }
    // Cleared because fill has set it to 0xCAFE; without this the final check would pass even if
    // the load skipped the row.
    s_global = 0;
    Holder r;
    r.m_v3s = {vector3(9, 9, 9)};      // kind 17 appends
    r.m_vector = {nullptr, nullptr};  // kind 7 replaces
    SaveGameData data(image, mode, "holder.sav");
    // Must come before the holder is restored: it creates the two objects that the saved
    // references resolve to. Their tags and links are not filled until loadObjectDatabase.
    ASSERT_TRUE(data.restoreIDMap()) << data.failure();
    ASSERT_EQ(FakeObject::made().size(), 2u);
    FakeObject* a = FakeObject::made()[0];
    FakeObject* b = FakeObject::made()[1];
    ASSERT_TRUE(r.restore(&data)) << data.failure() << "\n" << std::string(image.begin(), image.end());
    // Fills a and b, so their fields are checked after this call, as are the post-restore counts.
    ASSERT_TRUE(data.loadObjectDatabase()) << data.failure();
    EXPECT_EQ(a->m_tag, 1);
    EXPECT_EQ(b->m_tag, 2);
    EXPECT_EQ(a->m_other, b);
    EXPECT_EQ(a->m_objectsAtRestore, 2u);
    EXPECT_EQ(a->m_postRestores, 1);
    EXPECT_EQ(r.m_ints[0], -5);
    EXPECT_EQ(r.m_ints[1], 0x12345678);
    EXPECT_EQ(r.m_short, 0xBEEF);
    EXPECT_EQ(r.m_double, 2.5);
    ASSERT_NE(r.m_block, nullptr);
    EXPECT_EQ(r.m_block[11], 33);
    EXPECT_STREQ(r.m_names[0], "seven77");
    EXPECT_STREQ(r.m_names[1], "b");
    EXPECT_EQ(r.m_string, "a string");
    EXPECT_EQ(r.m_wide, L"wide");
    EXPECT_EQ(r.m_points[1].m_value, 22);
    EXPECT_EQ(r.m_points[1].m_posts, 0) << "kind 5 queues nothing";
    ASSERT_NE(r.m_selection, nullptr);
    EXPECT_EQ(r.m_selection->m_entries, (std::vector<void*>{b, a}));
    EXPECT_EQ(r.m_noSelection, nullptr);
    EXPECT_EQ(r.m_vector, (std::vector<FakeObject*>{a, nullptr, b}));
    EXPECT_EQ(r.m_list, (std::list<FakeObject*>{b}));
    EXPECT_EQ(r.m_deque, (std::deque<FakeObject*>{a, a}));
    EXPECT_EQ(r.m_ptr, b);
    EXPECT_EQ(r.m_post.m_value, 33);
    EXPECT_EQ(r.m_post.m_posts, 1) << "kind 12 queues its post-restore step";
    EXPECT_EQ(r.m_random[4], 0x05050505u);
    // One vector was in place and one was loaded, so the loaded (1, 2, 3) is at index 1.
    EXPECT_EQ(r.m_v3s.size(), 2u);
    EXPECT_EQ(r.m_v3s[1].z, 3.0f);
    EXPECT_EQ(r.m_path.at(0).words[3], 4u);
    EXPECT_EQ(r.m_matrices.at(0).m[8], 1.0f);
    EXPECT_EQ(r.m_strings, (std::list<std::string>{"x", "yz"}));
    EXPECT_EQ(r.m_floats, (std::vector<float>{0.5f, -1.0f}));
    EXPECT_EQ(r.m_v3list.front().y, 5.0f);
    // 77 was saved and the load hook added 1000.
    EXPECT_EQ(r.m_id, 1077u);
    EXPECT_EQ(r.m_callback, 21);
    EXPECT_EQ(s_global, 0xCAFEu);
    // made() outlives the loop body. Left uncleared, the second mode would find four objects where
    // two are expected, and the first two would be those of the previous mode.
    FakeObject::DeleteMade();
  }
}

TEST_F(SaveImage, HeaderAndEmptyChunkBytes) {
  SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  data.beginSaving(ST_Deterministic);
  data.saveChunks("Empty", nullptr, nullptr, 0, ST_Normal);
  data.endSaving();
  const std::vector<uint8_t>& bytes = data.stream()->bytes();
  const std::string head = "[HEADER_Token]:";
  // Adds up to 51 bytes: 15 for the token, 12 for three header words, 4 for the line end, then
  // "Empty:" (6) with a line end (4), twice.
  ASSERT_EQ(bytes.size(), head.size() + 12 + 4 + 2 * (6 + 4));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + head.size()), head);
  // Finished flag, save type and the CRC of the stream with the header still zero.
  std::vector<uint8_t> zeroed = bytes;
  std::fill(zeroed.begin() + head.size(), zeroed.begin() + head.size() + 12, 0);
  CRC crc;
  crc.AddValues(zeroed.data(), zeroed.size());
  EXPECT_EQ(data.getInfo().crc, crc.GetCRC());
  // The words are stored with the high byte first, and each U32BE call moves on to the next one.
  ByteReader header(bytes.data() + head.size(), 12);
  EXPECT_EQ(header.U32BE(), 1u);
  EXPECT_EQ(header.U32BE(), 1u);
  EXPECT_EQ(header.U32BE(), crc.GetCRC());
  // A chunk without rows is still its name written twice, once to open and once to close, each
  // time followed by the four-byte line end 0, 0, 0x0A, 0x0D.
  const std::vector<uint8_t> tail(bytes.end() - 20, bytes.end());
  EXPECT_EQ(tail, (std::vector<uint8_t>{'E', 'm', 'p', 't', 'y', ':', 0, 0, 0x0A, 0x0D, 'E', 'm', 'p', 't', 'y', ':', 0, 0, 0x0A, 0x0D}));

  // The header's contents are available as soon as the reader is constructed, before any chunk is
  // read. A null pointer counts as not deterministic.
  SaveGameData read(bytes, SSWM_Binary, "header.sav");
  EXPECT_TRUE(SaveGameData::isDeterministic(&read));
  EXPECT_EQ(read.getInfo().finished, 1u);
  EXPECT_FALSE(SaveGameData::isDeterministic(nullptr));
}

// The defaults 1, 2 and 3 differ from the values the tests save, so a field the load did not touch
// is easy to see. The table and its length are members, which lets a test save with one table and
// load with another.
struct Plain : Saveable {
  int32_t m_a = 1;
  int32_t m_b = 2;
  int32_t m_c = 3;
  bool save(SaveGameData* d, SaveType t) override { return d->saveChunks("Plain", this, m_rows, m_count, t); }
  bool restore(SaveGameData* d) override { return d->readChunks("Plain", this, m_rows, m_count); }
  const char* saveToken() override { return "Plain"; }
  // Borrowed pointer: a table local to a block must be replaced here before the block ends if the
  // object is used afterwards.
  const SaveData* m_rows = kRows;
  unsigned m_count = 3;
  static const SaveData kRows[3];
};
// m_b is the one row without the deterministic flag, so it is the one a deterministic save drops.
const SaveData Plain::kRows[3] = {
    VR2_SAVE_ROW(Plain, m_a, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Plain, m_b, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Plain, m_c, 1, 4, SK_Records, SDF_Deterministic),
};

// Does not call endSaving, so the header stays as beginSaving wrote it and the loads in these
// tests work without the finishing step. A failed save is recorded but the bytes are still
// returned.
std::vector<uint8_t> savePlain(Plain& p, SaveType type, SaveStreamWriteMode mode = SSWM_Text) {
  SaveGameData data(nullptr, SM_Write, SST_Memory, mode);
  data.beginSaving(type);
  EXPECT_TRUE(p.save(&data, type));
  return data.stream()->bytes();
}

TEST_F(SaveImage, RowsByFlagOrderAndEnd) {
  Plain p;
  p.m_a = 10;
  p.m_b = 20;
  p.m_c = 30;
  {
    // A deterministic save leaves the plain row out: its field keeps the constructor's value.
    const std::vector<uint8_t> image = savePlain(p, ST_Deterministic);
    EXPECT_EQ(std::string(image.begin(), image.end()).find("m_b"), std::string::npos);
    Plain r;
    SaveGameData data(image, SSWM_Text, "det.sav");
    ASSERT_TRUE(r.restore(&data));
    EXPECT_EQ(r.m_a, 10);
    EXPECT_EQ(r.m_b, 2);
    EXPECT_EQ(r.m_c, 30);
  }
  {
    // A kind-15 row ends the table for the writer.
    const SaveData ended[] = {Plain::kRows[0], {"end", 0, 0, 0, SK_End, 1, nullptr, nullptr}, Plain::kRows[2]};
    p.m_rows = ended;
    // m_c comes after the end row and is not written, so the reader, using the ordinary table,
    // keeps its default of 3.
    const std::vector<uint8_t> image = savePlain(p, ST_Normal);
    // The local table dies with this block while p is used again in the next ones.
    p.m_rows = Plain::kRows;
    Plain r;
    SaveGameData data(image, SSWM_Text, "end.sav");
    ASSERT_TRUE(r.restore(&data));
    EXPECT_EQ(r.m_a, 10);
    EXPECT_EQ(r.m_c, 3);
  }
  {
    // Rows read in another order fill the same fields.
    const SaveData reversed[] = {Plain::kRows[2], Plain::kRows[1], Plain::kRows[0]};
    const std::vector<uint8_t> image = savePlain(p, ST_Normal);
    Plain r;
    r.m_rows = reversed;
    SaveGameData data(image, SSWM_Text, "order.sav");
    ASSERT_TRUE(r.restore(&data));
    // 10 + 20 + 30. A row that was not found would leave its default and change the sum; without
    // m_b it would be 42.
    EXPECT_EQ(r.m_a + r.m_b + r.m_c, 60);
  }
  {
    // Keys out of the table's order, back again and repeated: each finds its one row.
    const SaveData scrambled[] = {Plain::kRows[2], Plain::kRows[0], Plain::kRows[2], Plain::kRows[1], Plain::kRows[0]};
    p.m_rows = scrambled;
    p.m_count = 5;
    // The image holds m_c, m_a, m_c, m_b, m_a in that order, five fields for a reader whose table
    // has three rows.
    const std::vector<uint8_t> image = savePlain(p, ST_Normal);
    p.m_rows = Plain::kRows;
    p.m_count = 3;
    Plain r;
    SaveGameData data(image, SSWM_Text, "scrambled.sav");
    ASSERT_TRUE(r.restore(&data)) << data.failure();
    EXPECT_EQ(r.m_a, 10);
    EXPECT_EQ(r.m_b, 20);
    EXPECT_EQ(r.m_c, 30);
  }
  {
    // A table whose key repeats: every one of that key's fields is read into its first row.
    const SaveData twice[] = {Plain::kRows[0], Plain::kRows[1], Plain::kRows[2],
                              {"m_a", 1, 4, VR2_SAVE_OFFSET(Plain, m_b), SK_Records, 0}};
    p.m_rows = twice;
    p.m_count = 4;
    // The fourth row writes m_b's value under the key m_a, so the image holds m_a 10, m_b 20, m_c
    // 30, m_a 20. On loading, the later m_a overwrites the 10 in the first row's field.
    const std::vector<uint8_t> image = savePlain(p, ST_Normal);
    Plain r;
    r.m_rows = twice;
    r.m_count = 4;
    SaveGameData data(image, SSWM_Text, "twice.sav");
    ASSERT_TRUE(r.restore(&data)) << data.failure();
    p.m_rows = Plain::kRows;
    p.m_count = 3;
    EXPECT_EQ(r.m_a, 20) << "the second m_a (m_b's value) goes to the first row too";
    EXPECT_EQ(r.m_b, 20);
    EXPECT_EQ(r.m_c, 30);
  }
}

// One table read under several chunk names in turn, each chunk ended by its own name: each
// reads its own fields, whichever name the table was read under before; a chunk named by the
// start of the name asked for is not that chunk.
TEST_F(SaveImage, OneTableUnderSeveralChunkNames) {
  for (SaveStreamWriteMode mode : {SSWM_Text, SSWM_Binary}) {
    // "P" is the start of "Plain" and is used first and last, so a name comparison that stopped at
    // the shorter length would pick the wrong chunk.
    const char* const names[] = {"P", "Second", "Plain", "P"};
    SaveGameData out(nullptr, SM_Write, SST_Memory, mode);
    out.beginSaving(ST_Normal);
    for (int i = 0; i < 4; ++i) {
      Plain p;
      // Values depend on the chunk's position, for example 20, 21 and 22 for the third, so fields
      // taken from a neighbouring chunk would show.
      p.m_a = 10 * i;
      p.m_b = 10 * i + 1;
      p.m_c = 10 * i + 2;
      ASSERT_TRUE(out.saveChunks(names[i], &p, Plain::kRows, 3, ST_Normal));
    }
    SaveGameData in(out.stream()->bytes(), mode, "names.sav");
    for (int i = 0; i < 3; ++i) {
      Plain r;
      ASSERT_TRUE(in.readChunks(names[i], &r, Plain::kRows, 3)) << mode << " " << names[i] << ": " << in.failure();
      EXPECT_EQ(r.m_a, 10 * i) << mode << " " << names[i];
      EXPECT_EQ(r.m_b, 10 * i + 1) << mode << " " << names[i];
      EXPECT_EQ(r.m_c, 10 * i + 2) << mode << " " << names[i];
    }
    vr2test::ReportCapture reports;
    Plain r;
    // Three of the four chunks have been read and the one left is named "P", so asking for "Plain"
    // has to fail instead of accepting it.
    EXPECT_FALSE(in.readChunks("Plain", &r, Plain::kRows, 3)) << mode << ": the last chunk is P's";
    EXPECT_NE(in.failure().find("Object Plain not found"), std::string::npos) << in.failure();
  }
}

TEST_F(SaveImage, UnregisteredAndUnlistedReferences) {
  // A registered object that is not registered any more writes 0 and reads back null.
  FakeObject a(1), gone(2);
  // The object stays on the list, so it is still saved and recreated, which is why two objects are
  // made; just the reference to it is dropped.
  gone.setRegistered(false);
  a.m_other = &gone;
  SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  data.beginSaving(ST_Normal);
  // Gives the listed objects the indices that references are written as, so it must run before
  // saveObjectDatabase.
  ASSERT_TRUE(data.createIDMap(ST_Normal));
  ASSERT_TRUE(data.saveObjectDatabase(ST_Normal));
  SaveGameData read(data.stream()->bytes(), SSWM_Binary, "unreg.sav");
  ASSERT_TRUE(read.restoreIDMap());
  ASSERT_TRUE(read.loadObjectDatabase());
  ASSERT_EQ(FakeObject::made().size(), 2u);
  EXPECT_EQ(FakeObject::made()[0]->m_other, nullptr);

  // A reference to an object without an index fails the save.
  vr2test::ReportCapture reports;
  Holder h;
  FakeObject late(3);
  h.m_vector = {&late};
  // createIDMap is not called on this save, so late has no index although it is registered. Unlike
  // the unregistered object above, this is an error and not a null reference.
  SaveGameData fresh(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  EXPECT_FALSE(h.save(&fresh, ST_Normal));
  EXPECT_EQ(fresh.failure(), "\nPointer not registered for saving: Chunkname m_vector");
}

// A long selection written again in one save writes the run its first write wrote (the members
// the save does not list left out), and a run read again in one load resolves to the objects its
// first read resolved to: the image of a selection written twice is that of two selections of
// the same members, and it loads as two such.
TEST_F(SaveImage, LongSelectionsWrittenOrReadAgainAreTheSameRuns) {
  std::vector<std::unique_ptr<FakeObject>> objects;
  for (int i = 0; i < 100; ++i) {
    objects.push_back(std::make_unique<FakeObject>(i));
    // Drops tags 4, 9, 14 and so on up to 99: 20 of the 100 objects, leaving 80 that selections
    // can store.
    if (i % 5 == 4) objects.back()->setRegistered(false);
  }
  FakeSelection lists[5];
  for (FakeSelection& list : lists) {
    for (const auto& object : objects) list.m_entries.push_back(object.get());
  }
  std::reverse(lists[2].m_entries.begin(), lists[2].m_entries.end());
  // Keeps the entries with tags 0 to 9. Tags 4 and 9 are unregistered, so 8 of them reach the
  // image.
  lists[4].m_entries.resize(10);
  using vr2test::SaveablesImage;
  const std::vector<uint8_t> image = SaveablesImage({&lists[0], &lists[0], &lists[2], &lists[4], &lists[0], &lists[4]});
  // lists[1] and lists[3] have the same members as lists[0] but are separate selections, so equal
  // images show that writing lists[0] again gives the same bytes as writing it for the first time.
  EXPECT_EQ(image, SaveablesImage({&lists[0], &lists[1], &lists[2], &lists[4], &lists[3], &lists[4]}));

  SaveGameData data(image, SSWM_Binary, "lists.sav");
  ASSERT_TRUE(data.restoreIDMap()) << data.failure();
  FakeSelection read[6];
  // Selections are read in the order they were saved: 0, 1 and 4 are the full list, 2 the reversed
  // one, 3 and 5 the short one.
  for (FakeSelection& list : read) ASSERT_TRUE(list.restore(&data)) << data.failure();
  ASSERT_TRUE(data.loadObjectDatabase()) << data.failure();
  // Every object is listed; the unregistered ones are no selection's members.
  ASSERT_EQ(FakeObject::made().size(), 100u);
  std::vector<void*> loaded;
  // Sorting by tag works here because loadObjectDatabase has run; before it the objects still hold
  // the default tag of -1.
  for (FakeObject* object : FakeObject::made()) {
    if (object->m_tag % 5 != 4) loaded.push_back(object);
  }
  ASSERT_EQ(loaded.size(), 80u);
  EXPECT_EQ(read[0].m_entries, loaded);
  EXPECT_EQ(read[1].m_entries, loaded);
  EXPECT_EQ(read[4].m_entries, loaded);
  EXPECT_EQ(read[2].m_entries, std::vector<void*>(loaded.rbegin(), loaded.rend()));
  EXPECT_EQ(read[3].m_entries, std::vector<void*>(loaded.begin(), loaded.begin() + 8));
  EXPECT_EQ(read[5].m_entries, read[3].m_entries);
}

// Damaged images fail the load with the message; nothing ends the program.
TEST_F(SaveImage, DamagedImagesFailTheLoad) {
  Plain p;
  const std::vector<uint8_t> good = savePlain(p, ST_Normal, SSWM_Binary);
  auto withTail = [&](const std::vector<uint8_t>& tail) {
    // 31 is 15 bytes of token, 12 of header words and 4 of line end, so the tail starts where the
    // first chunk's name belongs.
    std::vector<uint8_t> bytes(good.begin(), good.begin() + 31);  // header and its line end
    for (uint8_t byte : tail) bytes.push_back(byte);
    return bytes;
  };
  // Takes a std::string so that zero bytes survive; the cases containing them use the s suffix,
  // which keeps the full length.
  auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  using namespace std::string_literals;
  // An empty place means the load failed before it was inside a chunk, so there is none to look
  // for in the report.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
    std::string place;
  };
  // The two cut-off cases differ in place. With all four value bytes present, the stream ends
  // where the next key or closing name should be, and the chunk alone is named. With two of the
  // four, it ends within the value, and the key is named too.
  const Case cases[] = {
      {"no header", text("nothing here"), "\nSavegame corrupted:  Couldn't find the header!", ""},
      {"no chunk", withTail(text("Other:")), "\nObject Plain not found.", ""},
      {"unknown key", withTail(text("Plain:m_x:")), "\n\n*** SAVE GAME ***\nUnknown Key Found: m_x\nProbable cause, legacy variable",
       "the chunk Plain"},
      {"ends inside", withTail(text("Plain:m_a:\0\0\0\1"s)), "the stream ends inside the chunk Plain", "the chunk Plain"},
      {"ends in a number", withTail(text("Plain:m_a:\0\0"s)), "the stream ends inside a record of 4 bytes",
       "the chunk Plain, key m_a"},
      {"lone delimiter", withTail(text("Plain::")), "\nFound token Delimiter where one not expected!", "the chunk Plain"},
  };
  for (const Case& c : cases) {
    vr2test::ReportCapture reports;
    Plain r;
    SaveGameData data(c.bytes, SSWM_Binary, "bad.sav");
    EXPECT_FALSE(r.restore(&data)) << c.what;
    EXPECT_EQ(data.failure(), c.message) << c.what;
    EXPECT_EQ(data.failurePlace(), c.place) << c.what;
    EXPECT_TRUE(reports.contains("bad.sav")) << c.what;
    if (!c.place.empty()) {
      EXPECT_TRUE(reports.contains(c.place)) << c.what;
    }
  }
  // Every truncation of a good image before its closing name fails cleanly.
  for (std::size_t n = 0; n < good.size() - 4; ++n) {
    Plain r;
    SaveGameData data(std::vector<uint8_t>(good.begin(), good.begin() + n), SSWM_Binary, "cut.sav");
    EXPECT_FALSE(r.restore(&data)) << n;
  }
}

// A failure inside an embedded saveable names the innermost chunk; an id the world cannot
// give out fails the load.
TEST_F(SaveImage, FailuresNameTheInnermostChunkAndIdsCanFail) {
  std::vector<uint8_t> image;
  {
    FakeObject a(1), b(2);
    Holder h;
    fill(h, a, b);
    // The one value for which the SobIDSetLoadID hook returns false; it appears in the message as
    // 4294967295.
    h.m_id = 0xFFFFFFFFu;
    image = saveImage(h, SSWM_Binary);
  }
  {
    vr2test::ReportCapture reports;
    Holder r;
    SaveGameData data(image, SSWM_Binary, "id.sav");
    ASSERT_TRUE(data.restoreIDMap()) << data.failure();
    EXPECT_FALSE(r.restore(&data));
    EXPECT_EQ(data.failure(), "the object id 4294967295 of m_id cannot be given out");
    EXPECT_EQ(data.failurePlace(), "the chunk Holder, key m_id");
    // The same image is loaded again below, so the first load's objects are removed first.
    FakeObject::DeleteMade();
  }
  // Cut inside the value of the second embedded point ("Point3:", a line end, "m_value:").
  const std::string bytes(image.begin(), image.end());
  // Each point writes its name to open and to close, so the third occurrence opens the second
  // element of m_points.
  const std::size_t second = bytes.find("Point3:", bytes.find("Point3:", bytes.find("Point3:") + 1) + 1);
  ASSERT_NE(second, std::string::npos);
  vr2test::ReportCapture reports;
  Holder r;
  // 21 is "Point3:" (7), a line end (4), "m_value:" (8) and 2 of the value's 4 bytes. The object
  // list comes earlier in the image, so restoreIDMap still succeeds.
  SaveGameData data(std::vector<uint8_t>(image.begin(), image.begin() + second + 21), SSWM_Binary, "cut.sav");
  ASSERT_TRUE(data.restoreIDMap()) << data.failure();
  EXPECT_FALSE(r.restore(&data));
  EXPECT_EQ(data.failurePlace(), "the chunk Point3, key m_value");
  FakeObject::DeleteMade();
}

TEST_F(SaveImage, CountsAreCheckedAgainstTheBytesLeft) {
  // Reads a chunk with a single row chosen per case. The images are written by hand, so save has
  // nothing to do.
  struct Counted : Saveable {
    std::vector<FakeObject*> m_vector;
    std::vector<vector3> m_v3s;
    std::list<std::string> m_strings;
    const SaveData* m_row = nullptr;
    bool save(SaveGameData*, SaveType) override { return true; }
    bool restore(SaveGameData* d) override { return d->readChunks("C", this, m_row, 1); }
    const char* saveToken() override { return "C"; }
  };
  const SaveData rows[] = {
      VR2_SAVE_ROW(Counted, m_vector, 1, 0, SK_PtrVector, 1),
      VR2_SAVE_ROW(Counted, m_v3s, 1, 1, SK_Vector3Vectors, 1),
      VR2_SAVE_ROW(Counted, m_strings, 1, 1, SK_StringLists, 1),
  };
  for (const SaveData& row : rows) {
    SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    out.beginSaving(ST_Normal);
    out.stream()->writeToken("C");
    out.stream()->writeToken(row.key);
    // Claims 2147483647 elements with a single number after it. The load must refuse the count by
    // comparing it with the bytes left, before making room for that many elements.
    out.stream()->Write(0x7FFFFFFFu);
    out.stream()->Write(0u);
    Counted c;
    c.m_row = &row;
    vr2test::ReportCapture reports;
    SaveGameData in(out.stream()->bytes(), SSWM_Binary, "count.sav");
    EXPECT_FALSE(c.restore(&in)) << row.key;
    EXPECT_EQ(in.failure(), std::string("the count 2147483647 of ") + row.key + " is larger than the bytes left");
  }
}

TEST_F(SaveImage, UnknownKindsFail) {
  // The fifth column is the kind, and 9 is one the writer does not handle.
  const SaveData bad[] = {{"m_a", 1, 4, 0, 9, 1, nullptr, nullptr}};
  Plain p;
  p.m_rows = bad;
  p.m_count = 1;
  vr2test::ReportCapture reports;
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  EXPECT_FALSE(p.save(&out, ST_Normal));
  EXPECT_EQ(out.failure(), "\nUnknown type of data being saved: 9");

  Plain q;
  const std::vector<uint8_t> image = savePlain(q, ST_Normal, SSWM_Binary);
  // An end row stops the writer, but here the image contains the key m_a and the reader's table
  // gives that key the end kind, which it cannot restore. The message prints the kind in
  // hexadecimal, so 15 appears as f.
  const SaveData ended[] = {{"m_a", 1, 4, 0, SK_End, 1, nullptr, nullptr}};
  Plain r;
  r.m_rows = ended;
  r.m_count = 1;
  SaveGameData in(image, SSWM_Binary, "kind.sav");
  EXPECT_FALSE(r.restore(&in));
  EXPECT_EQ(in.failure(), "\nUnknown type of data being restored: f");
}

}  // namespace
