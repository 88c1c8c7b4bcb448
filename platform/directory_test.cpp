// Directories: the private directory (0700 whatever the umask, existing
// ones checked for kind, owner and mode) and the per-user directory under
// $HOME.
#include "platform/directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "testing_support/temporary_directory.h"

namespace platform {
namespace {

using testing_support::permissionBits;
using testing_support::ScopedUmask;
using testing_support::TemporaryDirectory;
using testing_support::writeTestFile;

TEST(PrivateDirectory, IsCreatedOwnerOnlyWhateverTheUmask) {
  TemporaryDirectory dir;
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}, mode_t{0777}}) {
    SCOPED_TRACE(mask);
    const std::string path = dir.file("private-" + std::to_string(mask));
    bool created = false;
    {
      const ScopedUmask umask(mask);
      ASSERT_EQ(ensure_private_directory(path.c_str(), &created), 0);
    }
    EXPECT_TRUE(created);
    EXPECT_EQ(permissionBits(path), 0700u);
    ASSERT_EQ(ensure_private_directory(path.c_str(), &created), 0);
    EXPECT_FALSE(created);
  }
}

TEST(PrivateDirectory, AnythingButAnOwnerOnlyDirectoryIsRefused) {
  TemporaryDirectory dir;
  const std::string open = dir.file("open");
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  const std::string file = dir.file("file");
  writeTestFile(file, "");
  const std::string link = dir.file("link");
  ASSERT_EQ(symlink(dir.path().c_str(), link.c_str()), 0);  // a 0700 directory of the user
  for (const std::string& path : {open, file, link}) {
    SCOPED_TRACE(path);
    bool created = true;
    EXPECT_EQ(ensure_private_directory(path.c_str(), &created), not_private_directory);
    EXPECT_FALSE(created);
  }
  bool created = false;
  EXPECT_EQ(ensure_private_directory(dir.file("missing/private").c_str(), &created), ENOENT);
}

// A link anywhere below the base is found, the one nearest the base first;
// links in the base itself count for nothing.
TEST(LinkBelow, IsFoundAtAnyDepthButNotInTheBase) {
  TemporaryDirectory dir;
  const std::string base = dir.file("base");
  for (const char* sub : {"base", "base/a", "base/a/b", "outside"}) {
    ASSERT_EQ(mkdir(dir.file(sub).c_str(), 0700), 0);
  }
  writeTestFile(dir.file("base/a/b/file"), "");
  ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("base/up").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("base/a/b/down").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("outside/f").c_str(), dir.file("base/a/file").c_str()), 0);
  ASSERT_EQ(symlink(base.c_str(), dir.file("via").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("base/a/pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::size_t base_length;
    int error;
    std::string link;  // the path up to the link found
    const char* end;   // what the path names: file, directory, other or none
  };
  const Case cases[] = {
      {base + "/a/b/file", base.size(), 0, "", "file"},
      {base + "/a/b/missing/more", base.size(), 0, "", "none"},
      {base + "/up", base.size(), ELOOP, base + "/up", "none"},
      {base + "/up/new/file", base.size(), ELOOP, base + "/up", "none"},
      {base + "/a//b/down/x", base.size(), ELOOP, base + "/a//b/down", "none"},
      {base + "/a/file", base.size(), ELOOP, base + "/a/file", "none"},
      {dir.file("via/a/b/file"), dir.file("via").size(), 0, "", "file"},
      {dir.file("via/up/x"), dir.file("via").size(), ELOOP, dir.file("via/up"), "none"},
      {base + "/a/b/file/x", base.size(), 0, "", "none"},  // no directory: nothing below
      {base, base.size(), EINVAL, "", "none"},
      {base + "/a/b", base.size(), 0, "", "directory"},
      {base + "/a/b/", base.size(), 0, "", "directory"},
      {base + "/a//b//", base.size(), 0, "", "directory"},
      {base + "/a/b/file/", base.size(), 0, "", "none"},  // a file is no directory
      {base + "/a/b/missing", base.size(), 0, "", "none"},
      {base + "/a/pipe", base.size(), 0, "", "other"},
      {base + "/a/b/..", base.size(), 0, "", "directory"},
  };
  const auto endText = [](const path_end& theEnd) {
    if (!theEnd.exists) return "none";
    return theEnd.kind == file_kind::regular     ? "file"
           : theEnd.kind == file_kind::directory ? "directory"
                                                 : "other";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::size_t length = 99;
    EXPECT_EQ(find_link_below(c.path.c_str(), c.base_length, &length), c.error);
    EXPECT_EQ(c.path.substr(0, length), c.link);
    path_end end{true, file_kind::symbolic_link};
    length = 99;
    EXPECT_EQ(find_link_below(c.path.c_str(), c.base_length, &length, &end), c.error);
    EXPECT_EQ(c.path.substr(0, length), c.link);
    EXPECT_STREQ(endText(end), c.end);
    if (c.error != 0) continue;
    // Without a link on the way, what stat finds following links.
    struct stat info;
    const bool anExists = stat(c.path.c_str(), &info) == 0;
    EXPECT_EQ(end.exists, anExists);
    if (anExists) {
      EXPECT_EQ(end.kind == file_kind::directory, S_ISDIR(info.st_mode));
      EXPECT_EQ(end.kind == file_kind::regular, S_ISREG(info.st_mode));
    }
  }
}

TEST(UserPrivateDirectory, IsDotCalderUnderHome) {
  TemporaryDirectory dir;
  const char* previous = std::getenv("HOME");
  const std::string saved = previous == nullptr ? "" : previous;
  setenv("HOME", (dir.path() + "//").c_str(), 1);
  char path[4096];
  EXPECT_EQ(user_private_directory(path, sizeof path), 0);
  EXPECT_EQ(std::string(path), dir.file(".calder"));
  EXPECT_EQ(permissionBits(dir.file(".calder")), 0700u);
  char small[8];
  EXPECT_EQ(user_private_directory(small, sizeof small), ENAMETOOLONG);
  EXPECT_STREQ(small, "");
  if (previous == nullptr) {
    unsetenv("HOME");
  } else {
    setenv("HOME", saved.c_str(), 1);
  }
}

}  // namespace
}  // namespace platform
