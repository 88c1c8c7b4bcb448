#include "interfaces/orvex/orvex_lob.h"

#include <gtest/gtest.h>

#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/lob_hosts.h"
#include "interfaces/orvex/impl/lob/testing/lob_fixture.h"

namespace ORVEX {
namespace {

using testing::LOBFixture;

// A read host that counts what reaches it.
class CountingReadHost final : public ReadLOBHost {
 public:
  explicit CountingReadHost(zqtc::allocator& a) : LOBHost(a), ReadLOBHost(a) {}
  ORVEX_Retcode getDataWithPattern(LOB&, void*, std::int64_t*, std::int64_t, std::int64_t*,
                                   const void*, std::int64_t, std::int64_t*, bool, bool) override {
    ++calls;
    return ORVEX_OK;
  }
  ORVEX_Retcode getData(LOB&, void*, std::int64_t* indicator, std::int64_t, std::int64_t*, bool,
                        bool) override {
    ++calls;
    *indicator = 0;
    return ORVEX_OK;
  }
  std::int64_t getLength(LOB&) override {
    ++calls;
    return 12;
  }
  ORVEX_Retcode setKeepAlive(bool, LOBOwner**, LOB** handle, bool) override {
    ++calls;
    return (*handle)->getStatus() == LOB::OPEN ? ORVEX_OK : ORVEX_NOT_OK;
  }
  ORVEX_Retcode closeLOB(LOB*) override {
    ++calls;
    return ORVEX_OK;
  }
  int calls = 0;
};

// An application's LOB variable, filled as the LOB translators fill one:
// through the library's view of its two pointers.
struct Variable {
  explicit Variable(LOBFixture& f) : host(f.allocator), owner(f) { owner.read = &host; }
  // A readable handle in the variable, registered with the host unless
  // `registered` is false.
  ORVEX_LOB& lob(bool registered = true) {
    handle = LOB::create(1, 1, LOB_HOSTTYPE_BLOB, true, LocatorID{}, owner);
    if (registered) host.addLOB(handle);
    auto* view = static_cast<Conversion::LOBVariable*>(static_cast<void*>(&variable));
    view->handle = handle;
    view->owner = &owner;
    return variable;
  }
  ~Variable() {
    if (handle != nullptr && !host.checkLOB(handle)) LOB::destroy(handle);
  }

  CountingReadHost host;
  testing::LOBOwnerDouble owner;
  ORVEX_LOB variable;
  LOB* handle = nullptr;
};

TEST(ExportedLOB, WithoutItemOrHandle) {
  ORVEX_LOB empty;
  char buffer[4];
  std::int64_t indicator = 0;
  EXPECT_EQ(empty.getData(buffer, &indicator, 4, true), ORVEX_INVALID_OBJECT);
  EXPECT_EQ(empty.putData(buffer, &indicator), ORVEX_INVALID_OBJECT);
  EXPECT_EQ(empty.close(), ORVEX_INVALID_OBJECT);
  EXPECT_EQ(empty.getLength(), -1);
  EXPECT_EQ(empty.getPosition(), 0);
  EXPECT_EQ(empty.getPreferredDataSize(), 2147483646);
  EXPECT_EQ(empty.setKeepAlive(true), ORVEX_INVALID_OBJECT);
}

TEST(ExportedLOB, TheItemMustKnowTheHandleAndServeTheAccess) {
  LOBFixture f;
  Variable v(f);
  ORVEX_LOB& unknown = v.lob(false);
  EXPECT_EQ(unknown.getLength(), -1);
  EXPECT_EQ(f.lastCode(), -10318);
  const std::uint64_t errors = f.error.getErrorCount();
  EXPECT_EQ(unknown.close(), ORVEX_INVALID_OBJECT);
  EXPECT_EQ(f.error.getErrorCount(), errors);
  EXPECT_EQ(v.host.calls, 0);
  LOB::destroy(v.handle);

  ORVEX_LOB& lob = v.lob();
  std::int64_t indicator = 0;
  EXPECT_EQ(lob.putData("x", &indicator), ORVEX_NOT_OK);  // no write face
  EXPECT_EQ(f.lastCode(), -10318);
  EXPECT_EQ(lob.getLength(), 12);
  EXPECT_EQ(lob.getPosition(), 1);
  EXPECT_EQ(lob.close(), ORVEX_OK);
  EXPECT_EQ(lob.close(), ORVEX_INVALID_OBJECT);
  EXPECT_EQ(lob.getLength(), -1);
}

TEST(ExportedLOB, AHandleItsItemDroppedIsNotHandedOn) {
  LOBFixture f;
  Variable v(f);
  ORVEX_LOB& lob = v.lob();
  // The item drops its LOBs (its result set moved on): the handle is freed
  // and the variable's pointer left behind is never followed.
  v.host.invalidateLOBs();
  v.handle = nullptr;
  EXPECT_EQ(lob.setKeepAlive(true), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastCode(), -10318);
  char buffer[4];
  std::int64_t indicator = 0;
  EXPECT_EQ(lob.getData(buffer, &indicator, 4, true), ORVEX_NOT_OK);
  EXPECT_EQ(v.host.calls, 0);
}

}  // namespace
}  // namespace ORVEX
