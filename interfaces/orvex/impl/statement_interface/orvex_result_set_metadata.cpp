// ORVEX_ResultSetMetaData: the column description of a result, read from
// the translators of its columns. A column that does not exist is
// reported through the value alone; nothing here records an error. Every
// getter but the count writes the method trace (metadata_trace.h).
#include "interfaces/orvex/orvex_result_set_metadata.h"

#include "interfaces/orvex/impl/interface/live_handles.h"
#include "interfaces/orvex/impl/resultset/result_set_metadata.h"
#include "interfaces/orvex/impl/statement_interface/item_frames.h"
#include "interfaces/orvex/impl/statement_interface/metadata_trace.h"
#include "interfaces/orvex/impl/statement_interface/metadata_type_codes.h"

namespace {

using ORVEX::Conversion::ColumnNames;
using ORVEX::Conversion::Translator;

constexpr std::int32_t kNoScale = 32767;

// The column's translator, null without one (or without a live handle).
const Translator* columnTranslator(ORVEX::ResultSetMetaData* metadata, int column) noexcept {
  return metadata != nullptr ? metadata->getColumnTranslator(column) : nullptr;
}

std::int32_t columnLength(ORVEX::ResultSetMetaData* metadata, int column) noexcept {
  const Translator* t = columnTranslator(metadata, column);
  return t != nullptr ? t->getLength() : 0;
}

}  // namespace

ORVEX::ResultSetMetaData* ORVEX_ResultSetMetaData::liveMetadata() const noexcept {
  if (ORVEX::isLiveHandle(this) && metadata_ != nullptr) return metadata_;
  ORVEX::takeNoImplementationPath();
  return nullptr;
}

template <class NameOf>
ORVEX_Retcode ORVEX_ResultSetMetaData::copyName(const char* method, int column, NameOf name,
                                                void* buffer, Encoding encoding,
                                                std::int64_t bufferSize,
                                                std::int64_t* lengthIndicator) const {
  ORVEX::MethodTraceScope trace([this] { return ORVEX::metadataTraceRuntime(this, &connection_); },
                                method);
  ORVEX::traceNameArguments(trace, "column", column, encoding, bufferSize, lengthIndicator);
  ORVEX::ResultSetMetaData* m = liveMetadata();
  if (m == nullptr) return ORVEX::traceResult(trace, ORVEX_NOT_OK);
  const auto copy = [&]() {
    const ColumnNames* names = m->getColumnNames(column);
    if (names == nullptr) return ORVEX_NOT_OK;
    return name(*names).convertToBuffer(buffer, encoding, bufferSize, lengthIndicator, true);
  };
  if (connection_ == nullptr) return ORVEX::traceResult(trace, copy());
  const ORVEX::ApiMutexHold hold(*connection_);
  return ORVEX::traceResult(trace, copy());
}

int ORVEX_ResultSetMetaData::getColumnCount() const {
  ORVEX::ResultSetMetaData* m = liveMetadata();
  return m != nullptr ? m->getColumnCount() : 0;
}

ORVEX_Retcode ORVEX_ResultSetMetaData::getColumnName(int column, void* buffer, Encoding encoding,
                                                     std::int64_t bufferSize,
                                                     std::int64_t* lengthIndicator) const {
  return copyName(
      "ResultSetMetaData::getColumnName", column,
      [](const ColumnNames& n) -> const ORVEX::EncodedString& { return n.column; }, buffer,
      encoding, bufferSize, lengthIndicator);
}

ORVEX_Retcode ORVEX_ResultSetMetaData::getColumnLabel(int column, void* buffer, Encoding encoding,
                                                      std::int64_t bufferSize,
                                                      std::int64_t* lengthIndicator) const {
  return copyName(
      "ResultSetMetaData::getColumnLabel", column,
      [](const ColumnNames& n) -> const ORVEX::EncodedString& { return n.label; }, buffer, encoding,
      bufferSize, lengthIndicator);
}

ORVEX_Retcode ORVEX_ResultSetMetaData::getTableName(int column, void* buffer, Encoding encoding,
                                                    std::int64_t bufferSize,
                                                    std::int64_t* lengthIndicator) const {
  return copyName(
      "ResultSetMetaData::getTableName", column,
      [](const ColumnNames& n) -> const ORVEX::EncodedString& { return n.table; }, buffer, encoding,
      bufferSize, lengthIndicator);
}

ORVEX_Retcode ORVEX_ResultSetMetaData::getSchemaName(int column, void* buffer, Encoding encoding,
                                                     std::int64_t bufferSize,
                                                     std::int64_t* lengthIndicator) const {
  return copyName(
      "ResultSetMetaData::getSchemaName", column,
      [](const ColumnNames& n) -> const ORVEX::EncodedString& { return n.schema; }, buffer,
      encoding, bufferSize, lengthIndicator);
}

// The trace scope of a getter of one column: its name, the "column"
// argument.
#define ORVEX_COLUMN_GETTER_TRACE(method)                                 \
  ORVEX::MethodTraceScope trace(                                          \
      [this] { return ORVEX::metadataTraceRuntime(this, &connection_); }, \
      "ResultSetMetaData::" method);                                      \
  ORVEX::traceIndexArgument(trace, "column", column)

ORVEX_SQLType ORVEX_ResultSetMetaData::getColumnType(int column) const {
  ORVEX_COLUMN_GETTER_TRACE("getColumnType");
  ORVEX::ResultSetMetaData* m = liveMetadata();
  if (m == nullptr) {
    return ORVEX::traceResult(trace, static_cast<ORVEX_SQLType>(ORVEX::NO_SUCH_COLUMN_TYPE));
  }
  const Translator* t = m->getColumnTranslator(column);
  return ORVEX::traceResult(
      trace, static_cast<ORVEX_SQLType>(ORVEX::reportedColumnType(
                 column, t != nullptr ? t->getTypeCode() : ORVEX::NO_SUCH_COLUMN_TYPE, t != nullptr,
                 m->getOptions())));
}

std::int32_t ORVEX_ResultSetMetaData::getColumnLength(int column) const {
  ORVEX_COLUMN_GETTER_TRACE("getColumnLength");
  return ORVEX::traceResult(trace, columnLength(liveMetadata(), column));
}

std::int32_t ORVEX_ResultSetMetaData::getPrecision(int column) const {
  ORVEX_COLUMN_GETTER_TRACE("getPrecision");
  return ORVEX::traceResult(trace, columnLength(liveMetadata(), column));
}

std::int32_t ORVEX_ResultSetMetaData::getPhysicalLength(int column) const {
  ORVEX_COLUMN_GETTER_TRACE("getPhysicalLength");
  return ORVEX::traceResult(trace, columnLength(liveMetadata(), column));
}

std::int32_t ORVEX_ResultSetMetaData::getScale(int column) const {
  ORVEX_COLUMN_GETTER_TRACE("getScale");
  ORVEX::ResultSetMetaData* m = liveMetadata();
  const Translator* t = m != nullptr ? m->getColumnTranslator(column) : nullptr;
  if (t == nullptr) return ORVEX::traceResult(trace, std::int32_t{0});
  if (t->getScale() == kNoScale && !m->hasOption(ORVEX::ResultSetMetaData::REPORT_DECFLOAT_SCALE)) {
    return ORVEX::traceResult(trace, std::int32_t{0});
  }
  return ORVEX::traceResult(trace, t->getScale());
}

ORVEX_ResultSetMetaData::ColumnNullBehavior ORVEX_ResultSetMetaData::isNullable(int column) const {
  ORVEX_COLUMN_GETTER_TRACE("isNullable");
  const Translator* t = columnTranslator(liveMetadata(), column);
  if (t == nullptr) return ORVEX::traceResult(trace, COLUMN_NULLABLE_UNKNOWN);
  return ORVEX::traceResult(trace, t->isNullable() ? COLUMN_NULLABLE : COLUMN_NO_NULLS);
}

bool ORVEX_ResultSetMetaData::isIdentity(int column) const {
  ORVEX_COLUMN_GETTER_TRACE("isIdentity");
  ORVEX::ResultSetMetaData* m = liveMetadata();
  if (m == nullptr) return ORVEX::traceResult(trace, false);
  // The option is kept with the names, which the first getter makes.
  const auto identity = [&]() {
    const ColumnNames* names = m->getColumnNames(column);
    return names != nullptr && names->identity;
  };
  if (connection_ == nullptr) return ORVEX::traceResult(trace, identity());
  const ORVEX::ApiMutexHold hold(*connection_);
  return ORVEX::traceResult(trace, identity());
}

#undef ORVEX_COLUMN_GETTER_TRACE
