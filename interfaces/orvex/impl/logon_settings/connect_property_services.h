// ORVEX::ConnectPropertyServices: what the connect property checks need of
// the objects around the logical connection (the runtime, the process-wide
// client encryption key cache, the statement cache). The logical
// connection implements it; tests supply a double
// (testing/recording_connect_property_services.h).
#pragma once

#include <cstdint>

namespace ORVEX {

class ConnectPropertyServices {
 public:
  virtual ~ConnectPropertyServices() = default;

  // The operating-system user name the runtime reports (not null; the
  // text belongs to the runtime).
  virtual const char* operatingSystemUserName() noexcept = 0;
  // Sets the key store file name of the process-wide key cache (under the
  // cache's mutex); null selects the default file.
  virtual void setKeyStoreFileName(const char* fileName) = 0;
  // Resizes the connection's statement cache.
  virtual void resizeStatementCache(std::int32_t size, std::int32_t trackSize) = 0;

 protected:
  ConnectPropertyServices() = default;
  ConnectPropertyServices(const ConnectPropertyServices&) = default;
  ConnectPropertyServices& operator=(const ConnectPropertyServices&) = default;
};

}  // namespace ORVEX
