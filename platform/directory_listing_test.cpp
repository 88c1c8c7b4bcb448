// Listing a directory without following links: a link is a link, whatever
// it leads to (a directory, a file, nothing).
#include "platform/directory_listing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "testing_support/temporary_directory.h"

namespace platform {
namespace {

using testing_support::TemporaryDirectory;
using testing_support::writeTestFile;

std::map<std::string, file_kind> listing(const std::string& path) {
  std::map<std::string, file_kind> entries;
  directory_listing list;
  EXPECT_EQ(list.open(path.c_str()), 0);
  for (;;) {
    const char* name = nullptr;
    file_kind kind = file_kind::other;
    EXPECT_EQ(list.next(&name, &kind), 0);
    if (name == nullptr) break;
    entries[name] = kind;
  }
  return entries;
}

TEST(DirectoryListingTest, LinksAreListedAsLinks) {
  TemporaryDirectory directory;
  writeTestFile(directory.file("file"), "x");
  ASSERT_EQ(mkdir(directory.file("sub").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(directory.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/", directory.file("to_root").c_str()), 0);
  ASSERT_EQ(symlink(directory.file("file").c_str(), directory.file("to_file").c_str()), 0);
  ASSERT_EQ(symlink("missing", directory.file("dangling").c_str()), 0);
  const std::map<std::string, file_kind> expected = {
      {"file", file_kind::regular},
      {"sub", file_kind::directory},
      {"fifo", file_kind::other},
      {"to_root", file_kind::symbolic_link},
      {"to_file", file_kind::symbolic_link},
      {"dangling", file_kind::symbolic_link},
  };
  EXPECT_EQ(listing(directory.path()), expected);
  EXPECT_TRUE(listing(directory.file("sub")).empty());
}

// Opened "here", the directory itself may be no link (a link before it is
// followed); opened plainly, a link to a directory lists that directory.
TEST(DirectoryListingTest, OpenedHereALinkAsTheLastPartIsRefused) {
  TemporaryDirectory directory;
  ASSERT_EQ(mkdir(directory.file("dir").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(directory.file("dir/sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink(directory.file("dir").c_str(), directory.file("linked").c_str()), 0);
  ASSERT_EQ(symlink("missing", directory.file("dangling").c_str()), 0);
  const struct {
    const char* name;
    int followed;  // open
    int here;      // open_here
  } cases[] = {
      {"dir", 0, 0},
      {"linked/sub", 0, 0},
      {"linked", 0, ENOTDIR},
      {"dangling", ENOENT, ENOTDIR},
  };
  for (const auto& c : cases) {
    directory_listing followed;
    directory_listing here;
    EXPECT_EQ(followed.open(directory.file(c.name).c_str()), c.followed) << c.name;
    EXPECT_EQ(here.open_here(directory.file(c.name).c_str()), c.here) << c.name;
  }
  EXPECT_EQ(listing(directory.file("linked")).count("sub"), 1u);
}

// More entries than one read of the directory returns: every one comes
// once, with its whole name, and the end stays the end.
TEST(DirectoryListingTest, ManyEntriesEachOnce) {
  TemporaryDirectory directory;
  constexpr int kFiles = 1000;
  const std::string padding(60, 'n');
  for (int i = 0; i < kFiles; ++i) writeTestFile(directory.file(padding + std::to_string(i)), "");
  std::map<std::string, int> seen;
  directory_listing list;
  ASSERT_EQ(list.open(directory.path().c_str()), 0);
  for (;;) {
    const char* name = nullptr;
    file_kind kind = file_kind::other;
    ASSERT_EQ(list.next(&name, &kind), 0);
    if (name == nullptr) break;
    EXPECT_EQ(kind, file_kind::regular) << name;
    ++seen[name];
  }
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kFiles));
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(seen[padding + std::to_string(i)], 1) << i;
  const char* name = "not reset";
  file_kind kind = file_kind::other;
  EXPECT_EQ(list.next(&name, &kind), 0);
  EXPECT_EQ(name, nullptr);
}

TEST(DirectoryListingTest, WhatCannotBeListed) {
  TemporaryDirectory directory;
  writeTestFile(directory.file("file"), "x");
  directory_listing missing;
  EXPECT_EQ(missing.open(directory.file("missing").c_str()), ENOENT);
  directory_listing file;
  EXPECT_EQ(file.open(directory.file("file").c_str()), ENOTDIR);
  const char* name = nullptr;
  file_kind kind;
  EXPECT_EQ(file.next(&name, &kind), EBADF);
}

}  // namespace
}  // namespace platform
