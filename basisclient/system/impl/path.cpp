#include "basisclient/system/path.h"

#include <cstring>

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/assert_error.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/stdexcept.h"

namespace System {

namespace {

void join(const char* base, std::size_t baseLength, const char* subPath, std::size_t subLength,
          zqtc::string& result) {
  if (subLength != 0 && baseLength != 0 && !isRelative(subPath, subLength)) {
    Diagnose::AssertError e(__FILE__, __LINE__, Basis::ERR_FILE_GENERIC_ERROR(),
                            "isRelative(subPath, subPathLen)");
    e << zqtc::msgarg_text("message", "Invalid subpath");
    e.raise();
  }
  const bool separator = baseLength != 0 && subLength != 0 && base[baseLength - 1] != '/';
  const std::size_t length = baseLength + (separator ? 1 : 0) + subLength;
  if (length > maxJoinedPathLength) {
    zqtc::runtime_error e(__FILE__, __LINE__, Basis::ERR_FILE_GENERIC_ERROR());
    e << zqtc::msgarg_text("message", "Path too long") << zqtc::msgarg_uint64("length", length)
      << zqtc::msgarg_uint64("limit", maxJoinedPathLength);
    zqtc::raise_exception(e);
  }
  // Built apart first: base or subPath may be result itself.
  char joined[maxJoinedPathLength];
  std::memcpy(joined, base, baseLength);
  if (separator) joined[baseLength] = '/';
  std::memcpy(joined + baseLength + (separator ? 1 : 0), subPath, subLength);
  result.assign(joined, length);
}

}  // namespace

bool isRelative(const char* path, std::size_t length) noexcept {
  return length == 0 || path[0] != '/';
}

void joinPath(const char* base, const char* subPath, zqtc::string& result) {
  join(base, std::strlen(base), subPath, std::strlen(subPath), result);
}

void joinPath(const zqtc::string& base, const char* subPath, zqtc::string& result) {
  join(base.data(), base.size(), subPath, std::strlen(subPath), result);
}

void joinPath(const zqtc::string& base, const zqtc::string& subPath, zqtc::string& result) {
  join(base.data(), base.size(), subPath.data(), subPath.size(), result);
}

void splitPath(const zqtc::string& original, zqtc::string& directory, zqtc::string& fileName,
               zqtc::string& baseName, zqtc::string& extension) {
  const zqtc::string path(original);  // the path may be one of the outputs
  directory.clear();
  fileName.clear();
  baseName.clear();
  extension.clear();
  const zqtc::string::size_type slash = path.rfind('/');
  if (slash == zqtc::string::npos) {
    fileName = path;
  } else {
    directory.assign(path.data(), slash + 1);
    fileName.assign(path.data() + slash + 1, path.size() - slash - 1);
  }
  const zqtc::string::size_type dot = fileName.rfind('.');
  if (dot == zqtc::string::npos) {
    baseName = fileName;
  } else {
    baseName.assign(fileName.data(), dot);
    extension.assign(fileName.data() + dot + 1, fileName.size() - dot - 1);
  }
}

}  // namespace System
