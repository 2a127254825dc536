#include "sidedata/held_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_dir.h"
#include "util/error.h"
#include "util/os.h"

namespace zun {
namespace {

using testing::TestDir;

// A file reads back as it was put, whatever it was made from: unchanged or changed from a file
// on disk, longer or shorter than it, or made from nothing; a later put of the same name replaces
// it, and a file carried on from a held one refers to the file on disk, not to the held copy.
TEST(HeldFolderTest, FilesReadBackAsTheyWerePut) {
  TestDir dir;
  std::string source(5000, '\0');
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i % 251);
  const std::string path = dir / "source.DB";
  os::WriteWholeFile(path, source);
  const FileOrigin origin{path, source};

  std::string changed = source;
  changed[10] = 'x';
  changed[4000] = 'y';
  struct Case {
    const char* name;
    std::string bytes;
    const FileOrigin* origin;
  } cases[] = {
      {"same.DB", source, &origin},
      {"changed.DB", changed, &origin},
      {"longer.DB", source + "tail", &origin},
      {"shorter.DB", source.substr(0, 100), &origin},
      {"empty.DB", "", &origin},
      {"new.DB", std::string("\0\0abc\0", 6), nullptr},
  };
  HeldFolder held(testing::Files(), dir / "held/");
  for (const Case& c : cases) held.Put(c.name, c.bytes, c.origin);
  for (const Case& c : cases) {
    EXPECT_TRUE(held.Has(c.name)) << c.name;
    EXPECT_EQ(held.Read(c.name), c.bytes) << c.name;
  }
  EXPECT_FALSE(held.Has("other.DB"));
  // Names match as the file system matches them: "SAME.DB" is "same.DB" where letter case does
  // not count.
  EXPECT_EQ(held.Has("SAME.DB"), os::FileNameKey("SAME.DB") == os::FileNameKey("same.DB"));
  EXPECT_EQ(held.Read("other.DB"), std::nullopt);
  // Only the changes are held: two bytes, the tail, the new file's non-zero bytes.
  EXPECT_LT(held.patch_bytes(), 100u);

  held.Put("changed.DB", "again", nullptr);
  EXPECT_EQ(held.Read("changed.DB"), "again");

  // The next step's folder, made from this one's files.
  HeldFolder next(testing::Files(), dir / "next/");
  FileOrigin carried;
  ASSERT_EQ(held.Read("longer.DB", &carried), source + "tail");
  EXPECT_EQ(carried.path, path);
  EXPECT_EQ(carried.raw, source);
  next.Put("longer.DB", source + "tail!", &carried);
  EXPECT_EQ(next.Read("longer.DB"), source + "tail!");
}

// A file on disk that is gone when a file made from it is read ends the run naming it.
TEST(HeldFolderTest, AnOriginThatIsGoneIsAnErrorNamingIt) {
  TestDir dir;
  const std::string path = dir / "gone.DB";
  const FileOrigin origin{path, "abc"};
  HeldFolder held(testing::Files(), dir / "held/");
  held.Put("a.DB", "abd", &origin);
  try {
    held.Read("a.DB");
    FAIL() << "read a file whose origin is gone";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zun
