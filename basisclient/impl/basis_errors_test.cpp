#include "basisclient/basis_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "basisclient/system/system_error.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Basis {
namespace {

using zqtc::testing::rendered;

TEST(BasisErrors, DefinitionsAreBuiltOnceAndListed) {
  struct case_t {
    const zqtc::error_definition& (*getter)();
    std::int32_t code;
    const char* name;
  };
  const case_t cases[] = {
      {ERR_FILE_GENERIC_ERROR, 2000001, "ERR_FILE_GENERIC_ERROR"},
      {ERR_SYS_MTX_LOCK, 2010003, "ERR_SYS_MTX_LOCK"},
      {ERR_SYS_MTX_LOCKED_BY_OTHER, 2010005, "ERR_SYS_MTX_LOCKED_BY_OTHER"},
      {ERR_SYS_SEM_INIT, 2010012, "ERR_SYS_SEM_INIT"},
      {ERR_SYS_SEM_WAIT, 2010014, "ERR_SYS_SEM_WAIT"},
      {ERR_SYS_SEM_SIGNAL, 2010015, "ERR_SYS_SEM_SIGNAL"},
      {ERR_MUTEX_LOCKED_UNEXPECTED, 2010025, "ERR_MUTEX_LOCKED_UNEXPECTED"},
      {ERR_RWLOCK_LOCKED_UNEXPECTED, 2010046, "ERR_RWLOCK_LOCKED_UNEXPECTED"},
      {ERR_RWLOCK_NOTENOUGH_SHARED, 2010047, "ERR_RWLOCK_NOTENOUGH_SHARED"},
      {ERR_RWLOCK_TOOMANY_SHARED, 2010048, "ERR_RWLOCK_TOOMANY_SHARED"},
      {ERR_SYS_RW_LOCK, 2010080, "ERR_SYS_RW_LOCK"},
      {ERR_SYS_RW_LOCKED_UNEXPECTED, 2010081, "ERR_SYS_RW_LOCKED_UNEXPECTED"},
      {ERR_SYS_EVENT_LOCK, 2010090, "ERR_SYS_EVENT_LOCK"},
      {ERR_EXEC_THREAD_JOIN_ERR, 2040002, "ERR_EXEC_THREAD_JOIN_ERR"},
      {ERR_SYS_MEMORYMAP_OPEN_ERR, 2050030, "ERR_SYS_MEMORYMAP_OPEN_ERR"},
      {ERR_BASE_CRASH, 2100002, "ERR_BASE_CRASH"},
      {ERR_DIAGNOSE_UNKNOWN_TRACE_LEVEL_ERROR, 2120004, "ERR_DIAGNOSE_UNKNOWN_TRACE_LEVEL_ERROR"},
  };
  for (const case_t& c : cases) {
    const zqtc::error_definition& d = c.getter();
    EXPECT_EQ(&d, &c.getter()) << c.name;
    EXPECT_EQ(d.code(), c.code) << c.name;
    EXPECT_STREQ(d.name(), c.name);
    EXPECT_STREQ(d.category().name(), "generic") << c.name;
    bool listed = false;
    for (const zqtc::error_definition* p = zqtc::impl::error_definition_list_head(); p != nullptr;
         p = p->next()) {
      listed = listed || p == &d;
    }
    EXPECT_TRUE(listed) << c.name;
  }
}

// The system text comes from the C library, without a final full stop.
TEST(BasisErrors, SystemCodeFillsSysrcAndSysmsg) {
  zqtc::exception e(__FILE__, __LINE__, ERR_SYS_SEM_WAIT());
  Diagnose::appendSystemError(e, 6);
  std::string text = std::strerror(6);
  while (!text.empty() && text.back() == '.') text.pop_back();
  EXPECT_EQ(rendered(e), "Error in SystemSemaphore wait: rc=6: " + text);
  EXPECT_STREQ(e.parameter_value("sysrc"), "6");
}

TEST(BasisErrors, ReasonIsTheWholeMessage) {
  zqtc::exception e(__FILE__, __LINE__, ERR_BASE_CRASH());
  e << zqtc::msgarg_text("reason", "Unhandled unknown exception");
  EXPECT_EQ(rendered(e), "Unhandled unknown exception");
}

TEST(BasisErrors, ParametersTheTemplateDoesNotNameAreAppended) {
  zqtc::exception e(__FILE__, __LINE__, ERR_RWLOCK_NOTENOUGH_SHARED());
  e << zqtc::msgarg_text("context", "ctx") << zqtc::msgarg_uint64("LockBits", 5)
    << zqtc::msgarg_int("unlock_count", 2);
  EXPECT_EQ(rendered(e),
            "Error in RWLock not enough shared locks to unlock; $context$=ctx; $LockBits$=5; "
            "$unlock_count$=2");
}

}  // namespace
}  // namespace Basis
