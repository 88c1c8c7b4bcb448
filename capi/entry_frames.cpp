#include "capi/entry_frames.h"

#include <exception>
#include <new>

#include "zqt/base/bad_alloc.h"
#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"

namespace capi {

void recordException(CApiConnection& connection) noexcept {
  try {
    throw;
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    setInternalError(connection, InternalError::Memory);
  } catch (const zqtc::exception& e) {
    char text[512] = {};
    if (e.has_record()) e.record()->write_message(text, sizeof text);
    setInterfaceError(connection, "%s", e.has_record() ? text : e.what());
    e.caught();
  } catch (const std::bad_alloc&) {
    setInternalError(connection, InternalError::Memory);
  } catch (const std::exception& e) {
    setInterfaceError(connection, "%s", e.what());
  } catch (...) {
    setInterfaceError(connection, "The operation failed unexpectedly.");
  }
}

}  // namespace capi
