// ORVEX_ParameterMetaData: the parameter description of a prepared
// statement, read from the translators of its parameters, and its
// parameter table. A parameter that does not exist is reported through the
// value alone; nothing here records an error. Every getter but the count
// and the parameter table's writes the method trace (metadata_trace.h).
#include "interfaces/orvex/orvex_parameter_metadata.h"

#include "interfaces/orvex/impl/interface/live_handles.h"
#include "interfaces/orvex/impl/preparedstatement/parameter_metadata.h"
#include "interfaces/orvex/impl/statement_interface/item_frames.h"
#include "interfaces/orvex/impl/statement_interface/metadata_trace.h"
#include "interfaces/orvex/impl/statement_interface/metadata_type_codes.h"

namespace {

using ORVEX::Conversion::ColumnNames;
using ORVEX::Conversion::Translator;

constexpr std::int32_t kUndeclaredScale = 32767;
constexpr std::uint8_t kTableParameterType = 45;

}  // namespace

ORVEX::ParameterMetaData* ORVEX_ParameterMetaData::liveMetadata() const noexcept {
  if (ORVEX::isLiveHandle(this) && metadata_ != nullptr) return metadata_;
  ORVEX::takeNoImplementationPath();
  return nullptr;
}

template <class Result, class Read>
Result ORVEX_ParameterMetaData::locked(Result failure, Read read) const {
  ORVEX::ParameterMetaData* m = liveMetadata();
  if (m == nullptr) return failure;
  if (connection_ == nullptr) return read(*m);
  const ORVEX::ApiMutexHold hold(*connection_);
  return read(*m);
}

int ORVEX_ParameterMetaData::getParameterCount() const {
  return locked(0, [](ORVEX::ParameterMetaData& m) { return m.getParameterCount(); });
}

// The trace scope of a getter of one parameter: its name, the "param"
// argument.
#define ORVEX_PARAMETER_GETTER_TRACE(method)                              \
  ORVEX::MethodTraceScope trace(                                          \
      [this] { return ORVEX::metadataTraceRuntime(this, &connection_); }, \
      "ParameterMetaData::" method);                                      \
  ORVEX::traceIndexArgument(trace, "param", parameter)

ORVEX_Retcode ORVEX_ParameterMetaData::getParameterName(int parameter, void* buffer,
                                                        Encoding encoding, std::int64_t bufferSize,
                                                        std::int64_t* lengthIndicator) const {
  ORVEX::MethodTraceScope trace([this] { return ORVEX::metadataTraceRuntime(this, &connection_); },
                                "ParameterMetaData::getParameterName");
  ORVEX::traceNameArguments(trace, "param", parameter, encoding, bufferSize, lengthIndicator);
  return ORVEX::traceResult(trace, locked(ORVEX_NOT_OK, [&](ORVEX::ParameterMetaData& m) {
                              const Translator* t = m.getParameterTranslator(parameter);
                              const ColumnNames* names = t != nullptr ? t->columnNames() : nullptr;
                              if (names == nullptr) return ORVEX_NOT_OK;
                              return names->column.convertToBuffer(buffer, encoding, bufferSize,
                                                                   lengthIndicator, true);
                            }));
}

ORVEX_SQLType ORVEX_ParameterMetaData::getParameterType(int parameter) const {
  ORVEX_PARAMETER_GETTER_TRACE("getParameterType");
  ORVEX::ParameterMetaData* m = liveMetadata();
  const Translator* t = m != nullptr ? m->getParameterTranslator(parameter) : nullptr;
  if (t == nullptr || t->getTypeCode() == kTableParameterType) {
    return ORVEX::traceResult(trace, static_cast<ORVEX_SQLType>(ORVEX::NO_SUCH_COLUMN_TYPE));
  }
  std::uint8_t code = t->getTypeCode();
  if ((m->getParameterOptions() & ORVEX::ResultSetMetaData::COMPATIBLE_METADATA) != 0) {
    code = ORVEX::compatibleTypeCode(code, true);
  }
  return ORVEX::traceResult(
      trace, static_cast<ORVEX_SQLType>(ORVEX::reportedColumnType(1, code, true, 0)));
}

ORVEX_ParameterMetaData::ParameterMode ORVEX_ParameterMetaData::getParameterMode(
    int parameter) const {
  ORVEX_PARAMETER_GETTER_TRACE("getParameterMode");
  ORVEX::ParameterMetaData* m = liveMetadata();
  const Translator* t = m != nullptr ? m->getParameterTranslator(parameter) : nullptr;
  if (t == nullptr) return ORVEX::traceResult(trace, PARAMETER_MODE_UNKNOWN);
  if (t->getMode() == PARAMETER_MODE_IN) return ORVEX::traceResult(trace, PARAMETER_MODE_IN);
  if (t->getMode() == PARAMETER_MODE_INOUT) return ORVEX::traceResult(trace, PARAMETER_MODE_INOUT);
  return ORVEX::traceResult(trace, PARAMETER_MODE_OUT);
}

std::int32_t ORVEX_ParameterMetaData::parameterLength(int parameter) const {
  return locked(std::int32_t{0}, [&](ORVEX::ParameterMetaData& m) {
    const Translator* t = m.getParameterTranslator(parameter);
    return t != nullptr ? t->getLength() : 0;
  });
}

std::int32_t ORVEX_ParameterMetaData::getParameterLength(int parameter) const {
  ORVEX_PARAMETER_GETTER_TRACE("getParameterLength");
  return ORVEX::traceResult(trace, parameterLength(parameter));
}

std::int32_t ORVEX_ParameterMetaData::getPrecision(int parameter) const {
  ORVEX_PARAMETER_GETTER_TRACE("getPrecision");
  return ORVEX::traceResult(trace, parameterLength(parameter));
}

std::int32_t ORVEX_ParameterMetaData::getPhysicalLength(int parameter) const {
  ORVEX_PARAMETER_GETTER_TRACE("getPhysicalLength");
  return ORVEX::traceResult(trace, parameterLength(parameter));
}

std::int32_t ORVEX_ParameterMetaData::getScale(int parameter) const {
  ORVEX_PARAMETER_GETTER_TRACE("getScale");
  return ORVEX::traceResult(
      trace, locked(std::int32_t{0}, [&](ORVEX::ParameterMetaData& m) {
        const Translator* t = m.getParameterTranslator(parameter);
        if (t == nullptr) return 0;
        if (t->getScale() == kUndeclaredScale &&
            (m.getParameterOptions() & ORVEX::ResultSetMetaData::REPORT_DECFLOAT_SCALE) == 0) {
          return 0;
        }
        return t->getScale();
      }));
}

ORVEX_ParameterMetaData::ParameterNullBehavior ORVEX_ParameterMetaData::isNullable(
    int parameter) const {
  ORVEX_PARAMETER_GETTER_TRACE("isNullable");
  return ORVEX::traceResult(trace,
                            locked(PARAMETER_NULLABLE_UNKNOWN, [&](ORVEX::ParameterMetaData& m) {
                              const Translator* t = m.getParameterTranslator(parameter);
                              if (t == nullptr) return PARAMETER_NULLABLE_UNKNOWN;
                              return t->isNullable() ? PARAMETER_NULLABLE : PARAMETER_NO_NULLS;
                            }));
}

bool ORVEX_ParameterMetaData::isIdentity(int parameter) const {
  ORVEX_PARAMETER_GETTER_TRACE("isIdentity");
  return ORVEX::traceResult(trace, locked(false, [&](ORVEX::ParameterMetaData& m) {
                              const Translator* t = m.getParameterTranslator(parameter);
                              const ColumnNames* names = t != nullptr ? t->columnNames() : nullptr;
                              return names != nullptr && names->identity;
                            }));
}

#undef ORVEX_PARAMETER_GETTER_TRACE

bool ORVEX_ParameterMetaData::hasTableParameter() const {
  ORVEX::ParameterMetaData* m = liveMetadata();
  return m != nullptr && m->hasTableParameter();
}

bool ORVEX_ParameterMetaData::isTableColumn(std::uint32_t position) const {
  return locked(false, [&](ORVEX::ParameterMetaData& m) { return m.isTableColumn(position); });
}

bool ORVEX_ParameterMetaData::getTableColumnIndex(std::uint32_t position,
                                                  std::uint32_t& tableParameter,
                                                  std::uint32_t& column) const {
  return locked(false, [&](ORVEX::ParameterMetaData& m) {
    return m.getTableColumnIndex(position, tableParameter, column);
  });
}

std::uint32_t ORVEX_ParameterMetaData::getTableColumnMetadataIndex(std::uint32_t parameter,
                                                                   std::uint32_t column) const {
  return locked(std::uint32_t{0}, [&](ORVEX::ParameterMetaData& m) {
    return m.getTableColumnMetadataIndex(parameter, column);
  });
}

std::uint32_t ORVEX_ParameterMetaData::getNonTableMetadataIndex(std::uint32_t parameter) const {
  return locked(std::uint32_t{0},
                [&](ORVEX::ParameterMetaData& m) { return m.getNonTableMetadataIndex(parameter); });
}

std::uint32_t ORVEX_ParameterMetaData::getNonTableParameterIndex(std::uint32_t position) const {
  return locked(std::uint32_t{0},
                [&](ORVEX::ParameterMetaData& m) { return m.getNonTableParameterIndex(position); });
}

std::uint32_t ORVEX_ParameterMetaData::getTableColumnCount(std::uint32_t parameter) const {
  return locked(std::uint32_t{0},
                [&](ORVEX::ParameterMetaData& m) { return m.getTableColumnCount(parameter); });
}
