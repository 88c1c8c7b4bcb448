#include "tools/keystore/tool/provider_hint.h"

#include "basisclient/environment.h"
#include "platform/directory.h"

bool kryforDirectoryProblem(zqtc::string& line) {
  const char* value = Basis::getenv("KRYFORDIR");
  if (value != nullptr && value[0] != '\0' && platform::directory_exists(value)) return false;
  line.assign(
      "KRYFORDIR must name an existing folder (the cryptographic library's key-file folder): ");
  if (value == nullptr || value[0] == '\0') {
    line.append("it is not set.");
  } else {
    line.append("\"");
    line.append(value);
    line.append("\" is not one.");
  }
  return true;
}
