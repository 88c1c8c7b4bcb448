// Test double of what the connect property checks need of the objects
// around the connection: a fixed operating-system user name, and a record
// of every key store file name and statement cache size it was given.
#pragma once

#include <string>
#include <vector>

#include "interfaces/orvex/impl/logon_settings/connect_property_services.h"

namespace ORVEX::testing {

class RecordingConnectPropertyServices : public ConnectPropertyServices {
 public:
  const char* operatingSystemUserName() noexcept override { return "osuser"; }
  void setKeyStoreFileName(const char* fileName) override {
    keyStoreFileNames.push_back(fileName == nullptr ? "<default>" : fileName);
  }
  void resizeStatementCache(std::int32_t size, std::int32_t trackSize) override {
    cacheSizes.push_back(std::to_string(size) + "/" + std::to_string(trackSize));
  }

  std::vector<std::string> keyStoreFileNames;  // "<default>" for none
  std::vector<std::string> cacheSizes;         // "size/trackSize"
};

}  // namespace ORVEX::testing
