#include "util/written_digests.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "testing/test_dir.h"
#include "util/disk_env.h"
#include "util/os.h"
#include "util/text_file.h"

namespace zun {
namespace {

FileDigest DigestOf(const std::string& bytes) {
  Sha256 sha;
  sha.Update(bytes);
  return {static_cast<int64_t>(bytes.size()), sha.FinishHex()};
}

// Each way of writing a file, and what the book holds for it afterwards: the digest of the bytes
// the file ends with when they all went out in order from its start, else nothing.
TEST(WrittenDigestsTest, NotesTheBytesAsWrittenOrNothing) {
  const std::string big(3 << 20, 'x');  // more than one buffer of a copy
  const struct {
    const char* name;
    std::function<void(Env& env, const std::string& path, const std::string& other)> write;
    std::optional<std::string> ends_with;  // nullopt: no digest
  } cases[] = {
      {"whole file", [](Env& e, auto& p, auto&) { e.WriteWholeFile(p, "abc"); }, "abc"},
      {"empty file", [](Env& e, auto& p, auto&) { e.WriteWholeFile(p, ""); }, ""},
      {"written twice, the second wins",
       [](Env& e, auto& p, auto&) {
         e.WriteWholeFile(p, "first and longer");
         e.WriteWholeFile(p, "second");
       },
       "second"},
      {"in pieces, in order",
       [](Env& e, auto& p, auto&) {
         auto f = e.Open(p, os::File::Mode::kCreate);
         f->Write("ab", 2);
         f->Write("cd", 2);
         f->WriteAt(4, "ef", 2);
         f->Close();
       },
       "abcdef"},
      {"a sequential write over what a positioned one wrote",
       [](Env& e, auto& p, auto&) {
         auto f = e.Open(p, os::File::Mode::kCreate);
         f->Write("ab", 2);
         f->WriteAt(2, "cd", 2);
         f->Write("ef", 2);  // goes on from "ab", over "cd"
         f->Close();
       },
       std::nullopt},
      {"a rewrite of its start",
       [](Env& e, auto& p, auto&) {
         auto f = e.Open(p, os::File::Mode::kCreate);
         f->Write("abcd", 4);
         f->WriteAt(0, "X", 1);
         f->Close();
       },
       std::nullopt},
      {"a gap",
       [](Env& e, auto& p, auto&) {
         auto f = e.Open(p, os::File::Mode::kCreate);
         f->WriteAt(4, "abcd", 4);
         f->Close();
       },
       std::nullopt},
      {"never closed",
       [](Env& e, auto& p, auto&) {
         auto f = e.Open(p, os::File::Mode::kCreate);
         f->Write("abcd", 4);
       },
       std::nullopt},
      {"written, then changed in place",
       [](Env& e, auto& p, auto&) {
         e.WriteWholeFile(p, "abcd");
         auto f = e.Open(p, os::File::Mode::kReadWrite);
         f->WriteAt(0, "X", 1);
         f->Close();
       },
       std::nullopt},
      {"copied", [](Env& e, auto& p, auto& o) { ASSERT_TRUE(e.CopyFile(o, p)); }, big + "tail"},
      {"replaced through a temporary file",
       [](Env& e, auto& p, auto&) {
         e.WriteWholeFile(p, "old");
         ReplaceWholeFile(e, p, "new", /*sync=*/false);
       },
       "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestDir dir;
    const std::string other = dir / "other.bin";
    os::WriteWholeFile(other, big + "tail");
    DiskEnv env(Fence::Open(), DiskEnv::Digests::kKeep);
    const WrittenDigests& book = *env.digests();
    const std::string path = dir / "f.bin";
    c.write(env, path, other);
    const std::optional<FileDigest> noted = book.Find(path);
    if (!c.ends_with) {
      EXPECT_FALSE(noted);
      continue;
    }
    ASSERT_TRUE(noted);
    EXPECT_EQ(*noted, DigestOf(*c.ends_with));
    // The book describes what the disk holds.
    EXPECT_EQ(*noted, DigestFile(path));
    EXPECT_FALSE(book.Find(path + kReplacementSuffix));
  }
}

// Files of one name in different folders, a file named as a folder's path, a rename across
// folders and a forgotten file: each path keeps its own digest, and only its own.
TEST(WrittenDigestsTest, KeepsEachPathsOwnDigest) {
  WrittenDigests book;
  auto digest = [](uint8_t b) {
    std::array<uint8_t, 32> d{};
    d.fill(b);
    return d;
  };
  book.Note("save/a/Hero.DB", 1, digest(1));
  book.Note("save/b/Hero.DB", 2, digest(2));
  book.Note("save/a", 3, digest(3));
  book.Note("Top.txt", 4, digest(4));
  const struct {
    const char* path;
    int64_t size;  // 0: none
  } before[] = {{"save/a/Hero.DB", 1}, {"save/b/Hero.DB", 2}, {"save/a", 3}, {"Top.txt", 4},
                {"save/c/Hero.DB", 0}, {"save/a/Hero", 0},    {"save/", 0},  {"a/Hero.DB", 0}};
  for (const auto& c : before) {
    SCOPED_TRACE(c.path);
    const std::optional<FileDigest> found = book.Find(c.path);
    ASSERT_EQ(found.has_value(), c.size != 0);
    if (found) {
      EXPECT_EQ(found->size, c.size);
    }
  }
  book.Renamed("save/a/Hero.DB", "save/c/Hero.DB");
  book.Renamed("save/nowhere/x", "save/b/Hero.DB");  // nothing noted: the target's note goes
  book.Forget("Top.txt");
  book.Forget("save/unknown/Top.txt");
  EXPECT_FALSE(book.Find("save/a/Hero.DB"));
  ASSERT_TRUE(book.Find("save/c/Hero.DB"));
  EXPECT_EQ(book.Find("save/c/Hero.DB")->size, 1);
  EXPECT_FALSE(book.Find("save/b/Hero.DB"));
  EXPECT_FALSE(book.Find("Top.txt"));
  ASSERT_TRUE(book.Find("save/a"));
  EXPECT_EQ(book.Find("save/a")->size, 3);
}

// Only the book of the Env a file is written through takes its note: another Env's, one that
// keeps none, or the bare file layer note nothing there.
TEST(WrittenDigestsTest, OnlyTheWritingEnvsBookTakesTheNote) {
  testing::TestDir dir;
  DiskEnv run(Fence::Open(), DiskEnv::Digests::kKeep);
  DiskEnv other(Fence::Open(), DiskEnv::Digests::kKeep);
  DiskEnv none(Fence::Open());
  EXPECT_EQ(none.digests(), nullptr);
  run.WriteWholeFile(dir / "a", "a");
  other.WriteWholeFile(dir / "b", "b");
  none.WriteWholeFile(dir / "c", "c");
  os::WriteWholeFile(dir / "d", "d");
  EXPECT_EQ(run.digests()->Find(dir / "a"), DigestOf("a"));
  for (const char* name : {"b", "c", "d"}) EXPECT_FALSE(run.digests()->Find(dir / name)) << name;
  EXPECT_FALSE(other.digests()->Find(dir / "a"));
}

// A thread doing part of the run's work writes through the run's Env and notes into its book,
// while the run's own thread goes on writing.
TEST(WrittenDigestsTest, AnEnvsBookTakesNotesFromAnotherThread) {
  testing::TestDir dir;
  DiskEnv env(Fence::Open(), DiskEnv::Digests::kKeep);
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) env.WriteWholeFile(dir / ("w" + std::to_string(i)), "worker");
  });
  for (int i = 0; i < 50; ++i) env.WriteWholeFile(dir / ("m" + std::to_string(i)), "main");
  worker.join();
  const WrittenDigests& book = *env.digests();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(book.Find(dir / ("w" + std::to_string(i))), DigestOf("worker"));
    EXPECT_EQ(book.Find(dir / ("m" + std::to_string(i))), DigestOf("main"));
  }
}

}  // namespace
}  // namespace zun
