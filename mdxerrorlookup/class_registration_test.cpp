// The class registration files: the identifier's text form, the values
// written and read back, files that break the format, and folders that are
// not the user's private ones.
#include "mdxerrorlookup/class_registration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/directory.h"
#include "testing_support/temporary_directory.h"
#include "testing_support/temporary_home.h"

namespace MdxErrorLookup {
namespace {

class ClassRegistration : public ::testing::Test {
 protected:
  std::string folder() const { return home_.path() + "/.calder/CLSID"; }
  std::string file() const { return folder() + "/{B859E888-A7B2-4605-87D2-8D50339A4877}"; }
  void writeFile(const std::string& content) const {
    std::filesystem::create_directories(folder());
    chmod((home_.path() + "/.calder").c_str(), 0700);
    chmod(folder().c_str(), 0700);
    testing_support::writeTestFile(file(), content);
  }
  int read(std::string_view key, std::string_view name, std::string* data,
           std::size_t maxLength = 100) const {
    return readClassRegistrationValue(MdxProviderClassId, key, name, maxLength, data);
  }

  testing_support::TemporaryHome home_{"registration"};
};

TEST(IdentifierText, UpperCaseDigitsInGroupsBetweenBraces) {
  char text[identifierTextSize];
  identifierText(ErrorLookupClassId, text);
  EXPECT_STREQ(text, "{251E347F-EE31-43D5-931F-9812CECF828A}");
  identifierText(Identifier{{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                             0x0C, 0x0D, 0x0E, 0xFF}},
                 text);
  EXPECT_STREQ(text, "{00010203-0405-0607-0809-0A0B0C0D0EFF}");
}

TEST_F(ClassRegistration, WritesEveryValueOnItsLineAndReadsItBack) {
  const RegistrationValue values[] = {
      {"", "", "MDX provider"},
      {"InprocServer32", "",
       "/opt/Pr\xC3\xBC"
       "fung/mdx=1.so"},
      {"InprocServer32", "ThreadingModel", "Both"},
      {"A/B", "Name", ""},
  };
  ASSERT_EQ(writeClassRegistration(MdxProviderClassId, values, std::size(values)), 0);
  EXPECT_EQ(testing_support::readWholeFile(file()),
            "(default)=MDX provider\n"
            "InprocServer32/(default)=/opt/Pr\xC3\xBC"
            "fung/mdx=1.so\n"
            "InprocServer32/ThreadingModel=Both\n"
            "A/B/Name=\n");
  EXPECT_EQ(testing_support::permissionBits(file()), 0600u);
  for (const RegistrationValue& value : values) {
    std::string data = "before";
    EXPECT_EQ(read(value.key, value.name, &data), 0) << value.key << "/" << value.name;
    EXPECT_EQ(data, value.data);
  }
  std::string data;
  EXPECT_EQ(read("InprocServer32", "Other", &data), ENOENT);
  EXPECT_EQ(read("ProgID", "", &data), ENOENT);
  EXPECT_EQ(read("InprocServer32", "", &data, 10), E2BIG);
  EXPECT_EQ(removeClassRegistration(MdxProviderClassId), 0);
  EXPECT_EQ(read("", "", &data), ENOENT);
  EXPECT_EQ(removeClassRegistration(MdxProviderClassId), ENOENT);
}

TEST_F(ClassRegistration, RefusesValuesThatWouldBreakTheirLine) {
  using namespace std::string_view_literals;
  const RegistrationValue refused[] = {
      {"", "", "two\nlines"}, {"", "", "a\0b"sv},    {"Key=1", "", "x"},        {"Key\n", "", "x"},
      {"Key", "Na=me", "x"},  {"Key", "Na/me", "x"}, {"Key", "(default)", "x"},
  };
  for (const RegistrationValue& value : refused) {
    const RegistrationValue values[] = {{"First", "", "first"}, value};
    EXPECT_EQ(writeClassRegistration(MdxProviderClassId, values, 2), EINVAL) << value.key;
    EXPECT_FALSE(std::filesystem::exists(file())) << value.key;
  }
  const RegistrationValue twice[] = {{"K", "N", "1"}, {"K", "N", "2"}};
  EXPECT_EQ(writeClassRegistration(MdxProviderClassId, twice, 2), EINVAL);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(ClassRegistration, ReadsOnlyAWholeWellFormedFile) {
  using namespace std::string_literals;
  struct Case {
    const char* label;
    std::string content;
    int expected;
    const char* data;
  } const cases[] = {
      {"last line without its end", "A/(default)=x\nK/(default)=/lib/p.so", 0, "/lib/p.so"},
      {"data with '=' and CR", "K/(default)=a=b\r\n", 0, "a=b\r"},
      {"empty file", "", ENOENT, nullptr},
      {"line without '='", "K/(default)=x\nnothing\n", EINVAL, nullptr},
      {"empty line", "K/(default)=x\n\n", EINVAL, nullptr},
      {"empty place", "=x\nK/(default)=x\n", EINVAL, nullptr},
      {"place twice", "K/(default)=x\nK/(default)=y\n", EINVAL, nullptr},
      {"NUL", "K/(default)=x\0y\n"s, EINVAL, nullptr},
      {"too large", "K/(default)=x\n" + std::string(65536, 'a') + "=b\n", EINVAL, nullptr},
  };
  for (const Case& c : cases) {
    writeFile(c.content);
    std::string data = "before";
    EXPECT_EQ(read("K", "", &data), c.expected) << c.label;
    if (c.data != nullptr) {
      EXPECT_EQ(data, c.data) << c.label;
    }
  }
}

TEST_F(ClassRegistration, FoldersMustBeTheUsersPrivateOnes) {
  writeFile("K/(default)=x\n");
  std::string data;
  ASSERT_EQ(read("K", "", &data), 0);
  chmod(folder().c_str(), 0777);
  EXPECT_EQ(read("K", "", &data), platform::not_private_directory);
  const RegistrationValue value{"K", "", "y"};
  EXPECT_EQ(writeClassRegistration(MdxProviderClassId, &value, 1), platform::not_private_directory);
  EXPECT_EQ(removeClassRegistration(MdxProviderClassId), platform::not_private_directory);
  EXPECT_EQ(testing_support::readWholeFile(file()), "K/(default)=x\n");
  // A link in the folder's place is no folder of the user's either.
  std::filesystem::rename(folder(), home_.path() + "/elsewhere");
  std::filesystem::create_directory_symlink(home_.path() + "/elsewhere", folder());
  chmod((home_.path() + "/elsewhere").c_str(), 0700);
  EXPECT_EQ(read("K", "", &data), platform::not_private_directory);
}

}  // namespace
}  // namespace MdxErrorLookup
