// What the test builds of the library change (vaultcore/CMakeLists.txt
// builds one library per variant, each in a folder of its own under the
// same file name). The real library defines none of these macros:
//   VAULTCORE_VERSION_NAME             another version name
//   VAULTCORE_REFUSE_FIPS=1            a FIPS request always fails init
//   VAULTCORE_WITHOUT_PROPERTY_SETTER=1  no tessancr_set_property_int entry
//   VAULTCORE_TLS_STARTUP_FAILS=1      tessanssl_startup returns 0
//   VAULTCORE_WITHOUT_CONN_READ=1      no tessanssl_conn_read entry (a
//                                      required one)
#pragma once

#ifndef VAULTCORE_VERSION_NAME
#define VAULTCORE_VERSION_NAME "Vaultcore 1.0.0"
#endif
#ifndef VAULTCORE_REFUSE_FIPS
#define VAULTCORE_REFUSE_FIPS 0
#endif
#ifndef VAULTCORE_WITHOUT_PROPERTY_SETTER
#define VAULTCORE_WITHOUT_PROPERTY_SETTER 0
#endif
#ifndef VAULTCORE_TLS_STARTUP_FAILS
#define VAULTCORE_TLS_STARTUP_FAILS 0
#endif
#ifndef VAULTCORE_WITHOUT_CONN_READ
#define VAULTCORE_WITHOUT_CONN_READ 0
#endif

namespace vaultcore::impl::variant {

inline constexpr const char* versionName = VAULTCORE_VERSION_NAME;
inline constexpr bool refuseFips = VAULTCORE_REFUSE_FIPS != 0;

}  // namespace vaultcore::impl::variant
