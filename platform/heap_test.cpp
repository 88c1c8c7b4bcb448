// The heap's hint for blocks about to be written whole: which pages it
// hands out (mincore shows them), and that the bytes stay as they are.
#include "platform/heap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/file.h"

namespace platform {
namespace {

constexpr std::size_t kPages = 8;

// kPages fresh pages, none handed to the process yet.
class FreshPages {
 public:
  FreshPages()
      : itsPage(page_size()),
        itsStart(static_cast<char*>(mmap(nullptr, kPages * itsPage, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
  ~FreshPages() {
    if (itsStart != MAP_FAILED) munmap(itsStart, kPages * itsPage);
  }
  FreshPages(const FreshPages&) = delete;
  FreshPages& operator=(const FreshPages&) = delete;

  bool ok() const { return itsStart != MAP_FAILED; }
  char* start() const { return itsStart; }
  std::size_t page() const { return itsPage; }
  // '1' for each page the process holds, '0' for the others.
  std::string resident() const {
    unsigned char aPages[kPages] = {};
    if (mincore(itsStart, kPages * itsPage, aPages) != 0) return "mincore failed";
    std::string aText;
    for (const unsigned char aPage : aPages) aText += (aPage & 1) != 0 ? '1' : '0';
    return aText;
  }

 private:
  const std::size_t itsPage;
  char* const itsStart;
};

// Only the pages wholly within the block; a block of less than a page, or
// none, gets none.
// Whether this system hands out pages on request (older kernels refuse the
// advice, and the hint then does nothing).
bool systemHandsOutPages() {
#ifdef MADV_POPULATE_WRITE
  FreshPages aPages;
  return aPages.ok() && madvise(aPages.start(), aPages.page(), MADV_POPULATE_WRITE) == 0;
#else
  return false;
#endif
}

TEST(PrepareForWriting, HandsOutThePagesWhollyWithinTheBlock) {
  if (!systemHandsOutPages()) GTEST_SKIP() << "the system hands out no pages on request";
  const struct {
    std::size_t itsOffset;  // bytes from the first page
    double itsPages;        // the block's size in pages
    const char* itsResident;
  } aCases[] = {
      {0, 8, "11111111"},  {0, 3, "11100000"},   {1, 7, "01111110"},
      {1, 3, "01100000"},  {100, 2, "01000000"}, {0, 0.5, "00000000"},
      {10, 1, "00000000"}, {0, 0, "00000000"},   {4, 7.9, "01111110"},
  };
  for (const auto& aCase : aCases) {
    FreshPages aPages;
    ASSERT_TRUE(aPages.ok());
    ASSERT_EQ(aPages.resident(), "00000000");
    prepare_for_writing(aPages.start() + aCase.itsOffset,
                        static_cast<std::size_t>(aCase.itsPages * aPages.page()));
    EXPECT_EQ(aPages.resident(), aCase.itsResident)
        << "offset " << aCase.itsOffset << ", pages " << aCase.itsPages;
  }
}

TEST(PrepareForWriting, TheBytesStayAsTheyAre) {
  const std::size_t aSize = 5 * page_size() + 123;
  char* const aBlock = static_cast<char*>(aligned_alloc(aSize, 16));
  ASSERT_NE(aBlock, nullptr);
  for (std::size_t i = 0; i < aSize; ++i) aBlock[i] = static_cast<char>('a' + i % 23);
  prepare_for_writing(aBlock, aSize);
  prepare_for_writing(aBlock + 7, aSize - 7);
  std::size_t aChanged = 0;
  for (std::size_t i = 0; i < aSize; ++i) aChanged += aBlock[i] != static_cast<char>('a' + i % 23);
  EXPECT_EQ(aChanged, 0u);
  aligned_free(aBlock);
  prepare_for_writing(nullptr, 0);
  prepare_for_writing(nullptr, aSize);
}

}  // namespace
}  // namespace platform
