#include "interfaces/orvex/impl/trace/trace_store_records.h"

#include "basisclient/text.h"
#include "interfaces/orvex/impl/trace/bounded_text.h"
#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace {

constexpr char kDefaultProfile[] = "ORVEX";

// "WYD/<profile>/<record>" into `key`; false when it does not fit.
bool recordKey(const char* profile, const char* record, char* key, std::size_t size) noexcept {
  internal::BoundedText text(key, size);
  text << "WYD/" << (profile == nullptr ? kDefaultProfile : profile) << "/" << record;
  return text.size() + 1 < size;
}

void setError(char* errorText, std::size_t errorSize, const char* message) noexcept {
  if (errorText != nullptr && errorSize > 0) Basis::strlcpy(errorText, message, errorSize);
}

// "profile path error: " and the message of what the store raised.
void setRaisedError(char* errorText, std::size_t errorSize, const zqtc::exception* e) noexcept {
  char message[512];
  std::size_t length = 0;
  if (e != nullptr && e->record() != nullptr) {
    length = e->record()->write_message(message, sizeof message);
  }
  internal::BoundedText text(errorText, errorSize);
  text << "profile path error: " << (length == 0 ? "Unknown error (no message)" : message);
}

}  // namespace

std::int32_t getProfileRecord(TraceStoreRecords& store, const char* profile, const char* record,
                              char* value, std::size_t size, char* errorText,
                              std::size_t errorSize) noexcept {
  if (size > 0) value[0] = '\0';
  char key[512];
  if (size == 0 || !recordKey(profile, record, key, sizeof key)) {
    setError(errorText, errorSize, "error getuser");
    return PROFILE_RECORD_FAILED;
  }
  std::int32_t rc = 0;
  try {
    store.selectUserProfile();
    rc = store.getRecord(key, value, size);
  } catch (const zqtc::exception& e) {
    value[0] = '\0';
    if (errorSize > 0) setRaisedError(errorText, errorSize, &e);
    return PROFILE_RECORD_FAILED;
  } catch (...) {
    value[0] = '\0';
    if (errorSize > 0) setRaisedError(errorText, errorSize, nullptr);
    return PROFILE_RECORD_FAILED;
  }
  if (rc == TraceStoreRecords::FOUND) {
    value[size - 1] = '\0';
    return PROFILE_RECORD_OK;
  }
  value[0] = '\0';
  if (rc == TraceStoreRecords::NOT_FOUND) {
    setError(errorText, errorSize, "error profile not found");
    return PROFILE_RECORD_NOT_FOUND;
  }
  setError(errorText, errorSize, "error getuser");
  return PROFILE_RECORD_FAILED;
}

std::int32_t putProfileRecord(TraceStoreRecords& store, const char* profile, const char* record,
                              const char* value, char* errorText, std::size_t errorSize) noexcept {
  char key[512];
  if (!recordKey(profile, record, key, sizeof key)) {
    setError(errorText, errorSize, "error putuser");
    return PROFILE_RECORD_FAILED;
  }
  try {
    store.selectUserProfile();
    if (store.putRecord(key, value) == 0) return PROFILE_RECORD_OK;
  } catch (const zqtc::exception& e) {
    if (errorSize > 0) setRaisedError(errorText, errorSize, &e);
    return PROFILE_RECORD_FAILED;
  } catch (...) {
    if (errorSize > 0) setRaisedError(errorText, errorSize, nullptr);
    return PROFILE_RECORD_FAILED;
  }
  setError(errorText, errorSize, "error putuser");
  return PROFILE_RECORD_FAILED;
}

}  // namespace ORVEX
