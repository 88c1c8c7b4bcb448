// The file stream buffer: records written and read back across mapped
// windows and through plain reads, the owner-only rule for files it writes
// (created 0600 whatever the umask, existing ones set to 0600, never
// through a link), the open modes, put-back, seeks (and their refusal by
// the system), and conversion through a facet of constant width and
// refusal of offsets under a variable one.
#include "zqt/base/fstream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/testing/scoped_system_call.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/locale.h"

namespace zqtc {
namespace {

using Directory = testing_support::TemporaryDirectory;

std::string contents(const std::string& path) { return testing_support::readWholeFile(path); }

unsigned modeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + i / 251);
  return s;
}

TEST(FileStream, WrittenAndReadBackAcrossWindowsAndPlainReads) {
  Directory d;
  const std::string path = d.file("data");
  const std::string data = pattern(3 * 1048576 + 12345);
  {
    fstream out(path.c_str(), ios_base::out | ios_base::binary);
    ASSERT_TRUE(out.is_open());
    for (std::size_t at = 0; at < data.size(); at += 7777) {
      out.write(data.data() + at,
                static_cast<streamsize>(std::min<std::size_t>(7777, data.size() - at)));
    }
    out.close();
    EXPECT_TRUE(out.good());
  }
  EXPECT_EQ(contents(path), data);
  // binary: mapped windows of 1 MiB; without binary: plain reads.
  for (const ios_base::openmode mode : {ios_base::in | ios_base::binary, ios_base::in}) {
    fstream in(path.c_str(), mode);
    std::string back(data.size(), '\0');
    for (std::size_t at = 0; at < back.size(); at += 100003) {
      const auto n = static_cast<streamsize>(std::min<std::size_t>(100003, back.size() - at));
      ASSERT_TRUE(in.read(back.data() + at, n).good()) << at;
    }
    EXPECT_EQ(back, data) << mode;
    char more;
    EXPECT_FALSE(in.read(&more, 1).good());
    EXPECT_TRUE(in.eof());
  }
}

TEST(FileStream, FilesItWritesAreOwnerOnly) {
  Directory d;
  const mode_t old = umask(0);
  {
    fstream created(d.file("new").c_str(), ios_base::out | ios_base::trunc | ios_base::binary);
    created.write("x", 1);
  }
  umask(old);
  EXPECT_EQ(modeOf(d.file("new")), 0600u);
  std::ofstream(d.file("wide")) << "old text";
  chmod(d.file("wide").c_str(), 0644);
  {
    fstream truncated(d.file("wide").c_str(), ios_base::out | ios_base::binary);
    ASSERT_TRUE(truncated.is_open());
    truncated.write("new", 3);
  }
  EXPECT_EQ(modeOf(d.file("wide")), 0600u);
  EXPECT_EQ(contents(d.file("wide")), "new");
  {
    fstream appended(d.file("wide").c_str(), ios_base::out | ios_base::app);
    appended.write("+", 1);
  }
  EXPECT_EQ(contents(d.file("wide")), "new+");
  // A link at the path is refused and its target untouched.
  std::ofstream(d.file("target")) << "keep";
  ASSERT_EQ(symlink(d.file("target").c_str(), d.file("link").c_str()), 0);
  fstream linked(d.file("link").c_str(), ios_base::out | ios_base::trunc);
  EXPECT_FALSE(linked.is_open());
  EXPECT_TRUE(linked.fail());
  EXPECT_EQ(contents(d.file("target")), "keep");
  // Reading goes through links.
  fstream read(d.file("link").c_str(), ios_base::in);
  EXPECT_TRUE(read.is_open());
}

TEST(FileStream, OpenModes) {
  Directory d;
  std::ofstream(d.file("f")) << "abc";
  const struct {
    ios_base::openmode mode;
    bool opens;
  } rows[] = {
      {ios_base::in, true},
      {ios_base::out, true},
      {ios_base::out | ios_base::trunc, true},
      {ios_base::app, true},
      {ios_base::out | ios_base::app, true},
      {ios_base::in | ios_base::out, true},
      {ios_base::in | ios_base::out | ios_base::trunc, true},
      {ios_base::out | filebuf::write_through, true},
      {ios_base::out | ios_base::in | ios_base::app, false},
      {ios_base::trunc, false},
      {ios_base::in | ios_base::trunc, false},
      {0, false},
  };
  for (const auto& row : rows) {
    fstream f(d.file("f").c_str(), row.mode | ios_base::binary);
    EXPECT_EQ(f.is_open(), row.opens) << row.mode;
    EXPECT_EQ(f.fail(), !row.opens) << row.mode;
  }
  fstream missing(d.file("none").c_str(), ios_base::in);
  EXPECT_FALSE(missing.is_open());
  // A file opened for reading only takes no writes.
  std::ofstream(d.file("g")) << "abc";
  fstream reading(d.file("g").c_str(), ios_base::in);
  reading.write("x", 1);
  reading.flush();
  EXPECT_TRUE(reading.bad());
  EXPECT_EQ(contents(d.file("g")), "abc");
  // Text mode is binary mode here: a line end is one byte.
  fstream text(d.file("t").c_str(), ios_base::out);
  text.write("\n", 1);
  EXPECT_EQ(static_cast<streamoff>(text.rdbuf()->pubseekoff(0, ios_base::cur, ios_base::out)), 1);
  filebuf closed;
  EXPECT_EQ(closed.close(), nullptr);
}

TEST(FileStream, PutBackBeforeTheWindow) {
  Directory d;
  std::ofstream(d.file("f")) << "xyz";
  filebuf buffer;
  ASSERT_NE(buffer.open(d.file("f").c_str(), ios_base::in | ios_base::binary), nullptr);
  EXPECT_EQ(buffer.sgetc(), 'x');
  EXPECT_EQ(buffer.sputbackc('a'), 'a');
  EXPECT_EQ(buffer.sputbackc('b'), 'b');
  EXPECT_EQ(buffer.sputbackc('c'), 'c');
  EXPECT_EQ(buffer.sbumpc(), 'c');
  EXPECT_EQ(buffer.sbumpc(), 'b');
  EXPECT_EQ(buffer.sbumpc(), 'a');
  EXPECT_EQ(buffer.sbumpc(), 'x');
  filebuf eight;
  ASSERT_NE(eight.open(d.file("f").c_str(), ios_base::in | ios_base::binary), nullptr);
  EXPECT_EQ(eight.sgetc(), 'x');
  for (int i = 0; i < 8; ++i) EXPECT_EQ(eight.sputbackc(static_cast<char>('0' + i)), '0' + i);
  EXPECT_EQ(eight.sputbackc('9'), char_traits<char>::eof());
}

TEST(FileStream, SeeksInAWindowAndAfterReads) {
  Directory d;
  const std::string data = pattern(2 * 1048576 + 100);
  std::ofstream(d.file("f"), std::ios::binary) << data;
  fstream in(d.file("f").c_str(), ios_base::in | ios_base::binary);
  std::string part(1000, '\0');
  in.read(part.data(), 1000);
  EXPECT_EQ(static_cast<streamoff>(in.rdbuf()->pubseekoff(0, ios_base::cur, ios_base::in)), 1000);
  in.rdbuf()->pubseekoff(1048570, ios_base::beg, ios_base::in);
  in.read(part.data(), 20);
  EXPECT_EQ(part.substr(0, 20), data.substr(1048570, 20));
  in.rdbuf()->pubseekoff(-30, ios_base::end, ios_base::in);
  in.read(part.data(), 30);
  EXPECT_EQ(part.substr(0, 30), data.substr(data.size() - 30));
  in.rdbuf()->pubseekpos(streampos(5), ios_base::in);
  in.read(part.data(), 5);
  EXPECT_EQ(part.substr(0, 5), data.substr(5, 5));
}

// A file stream positions its file through the platform's system call
// table: a seek the system refuses is the stream's failure, not a position.
TEST(FileStream, ASeekTheSystemRefusesFails) {
  Directory d;
  std::ofstream(d.file("f"), std::ios::binary) << "0123456789";
  fstream in(d.file("f").c_str(), ios_base::in | ios_base::binary);
  ASSERT_EQ(static_cast<streamoff>(in.rdbuf()->pubseekoff(4, ios_base::beg, ios_base::in)), 4);
  const platform::ScopedSystemCall failing(
      platform::system_calls().lseek, [](int, off_t, int) noexcept -> off_t {
        errno = EIO;
        return -1;
      });
  EXPECT_EQ(static_cast<streamoff>(in.rdbuf()->pubseekoff(2, ios_base::beg, ios_base::in)), -1);
  EXPECT_EQ(static_cast<streamoff>(in.rdbuf()->pubseekpos(streampos(1), ios_base::in)), -1);
  EXPECT_EQ(static_cast<streamoff>(in.rdbuf()->pubseekoff(0, ios_base::end, ios_base::in)), -1);
}

// Rotates letters by 13 on the way out and back; one byte per character.
class Rot13 final : public codecvt<char, char, std::int32_t> {
 protected:
  result do_out(state_type&, const char* from, const char* from_end, const char*& from_next,
                char* to, char* to_end, char*& to_next) const override {
    return convert(from, from_end, from_next, to, to_end, to_next);
  }
  result do_in(state_type&, const char* from, const char* from_end, const char*& from_next,
               char* to, char* to_end, char*& to_next) const override {
    return convert(from, from_end, from_next, to, to_end, to_next);
  }
  int do_encoding() const noexcept override { return encoding_; }
  bool do_always_noconv() const noexcept override { return false; }

 public:
  explicit Rot13(int encoding = 1) : encoding_(encoding) {}

 private:
  static result convert(const char* from, const char* from_end, const char*& from_next, char* to,
                        char* to_end, char*& to_next) {
    while (from < from_end && to < to_end) {
      char c = *from++;
      if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
      *to++ = c;
    }
    from_next = from;
    to_next = to;
    return ok;
  }
  int encoding_;
};

// A locale whose char conversion facet is `facet` (not owned).
class FacetLocale {
 public:
  explicit FacetLocale(const locale::facet* facet)
      : impl_(impl::build_neutral_locale(allocator::get_default())) {
    original_ = impl_->facets[codecvt<char, char, std::int32_t>::id];
    impl_->facets[codecvt<char, char, std::int32_t>::id] = facet;
  }
  ~FacetLocale() {
    impl_->facets[codecvt<char, char, std::int32_t>::id] = original_;
    impl::destroy_locale(impl_);
  }
  locale get() const { return locale(impl_); }

 private:
  impl::locale_impl* impl_;
  const locale::facet* original_;
};

TEST(FileStream, ConversionThroughAFacet) {
  Directory d;
  const Rot13 rot13;
  const FacetLocale converting(&rot13);
  {
    filebuf out;
    out.pubimbue(converting.get());
    ASSERT_NE(out.open(d.file("f").c_str(), ios_base::out | ios_base::binary), nullptr);
    const std::string text = "hello, capture files " + std::string(10000, 'q');
    EXPECT_EQ(out.sputn(text.data(), static_cast<streamsize>(text.size())),
              static_cast<streamsize>(text.size()));
    EXPECT_NE(out.close(), nullptr);
  }
  EXPECT_EQ(contents(d.file("f")).substr(0, 21), "uryyb, pncgher svyrf ");
  filebuf in;
  in.pubimbue(converting.get());
  ASSERT_NE(in.open(d.file("f").c_str(), ios_base::in | ios_base::binary), nullptr);
  std::string back(21, '\0');
  EXPECT_EQ(in.sgetn(back.data(), 21), 21);
  EXPECT_EQ(back, "hello, capture files ");
  EXPECT_EQ(static_cast<streamoff>(in.pubseekoff(0, ios_base::cur, ios_base::in)), 21);
  const Rot13 variable(0);
  const FacetLocale varying(&variable);
  filebuf seeking;
  seeking.pubimbue(varying.get());
  ASSERT_NE(seeking.open(d.file("f").c_str(), ios_base::in | ios_base::binary), nullptr);
  EXPECT_EQ(static_cast<streamoff>(seeking.pubseekoff(3, ios_base::beg, ios_base::in)), -1);
}

}  // namespace
}  // namespace zqtc
