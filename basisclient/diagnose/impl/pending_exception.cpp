#include "basisclient/diagnose/pending_exception.h"

#include "zqt/base/critical_scope.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace Diagnose {

namespace {

void endPendingLine(zqtc::ostream& out) {
  out.put('\n');
  out.flush();
}

}  // namespace

void writePendingException(zqtc::ostream& out, const char* heading) {
  const zqtc::exception* registered = zqtc::exception::current_in_flight();
  if (registered == nullptr && !zqtc::uncaught_exception()) return;
  if (heading != nullptr) {
    out << heading;
    endPendingLine(out);
  }
  if (registered != nullptr) {
    out << *registered;
    return;
  }
  out << "Unknown pending exception";
  endPendingLine(out);
  out << "Throw location of the exception unknown";
  endPendingLine(out);
}

}  // namespace Diagnose
