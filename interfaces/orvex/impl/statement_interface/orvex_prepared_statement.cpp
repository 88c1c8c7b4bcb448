// ORVEX_PreparedStatement: prepared statements are not built, so no
// connection makes one; each method records runtime error 4 naming itself
// on the statement and returns its failure value. The unsupported calls
// keep their own answers.
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/statement_interface/item_frames.h"
#include "interfaces/orvex/impl/statement_interface/statement_records.h"

ORVEX_Retcode ORVEX_PreparedStatement::notBuilt(const char* feature) const {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](ORVEX::Statement& s) {
    s.error().setRuntimeError(s, ORVEX::RuntimeError::FEATURE_NOT_IMPLEMENTED, feature,
                              "prepared statement", static_cast<std::int32_t>(0));
    return ORVEX_NOT_OK;
  });
}

ORVEX_Retcode ORVEX_PreparedStatement::prepare(const char*, std::int64_t, Encoding) {
  return notBuilt("ORVEX_PreparedStatement::prepare");
}
ORVEX_Retcode ORVEX_PreparedStatement::prepare(const char* sql) {
  return prepare(sql, -3, ORVEX_StringEncodingType::Ascii);
}
ORVEX_Retcode ORVEX_PreparedStatement::prepare(const char* sql, Encoding encoding) {
  return prepare(sql, -3, encoding);
}
ORVEX_Retcode ORVEX_PreparedStatement::execute() {
  return notBuilt("ORVEX_PreparedStatement::execute");
}
ORVEX_Retcode ORVEX_PreparedStatement::executeItab(void*, bool) {
  return notBuilt("ORVEX_PreparedStatement::executeItab");
}
// Not supported: nothing is touched.
ORVEX_Retcode ORVEX_PreparedStatement::executeItab(ORVEX_ItabDescriptor&, bool) {
  return ORVEX_NOT_OK;
}
ORVEX_Retcode ORVEX_PreparedStatement::executeItab(ORVEX_ShmDescriptor&, ORVEX_ItabDescriptor&,
                                                   std::uint32_t, bool) {
  return ORVEX_NOT_OK;
}
ORVEX_Retcode ORVEX_PreparedStatement::executeInsertItab(ORVEX_ItabDescriptor&, bool) {
  return ORVEX_NOT_OK;
}
ORVEX_Retcode ORVEX_PreparedStatement::executeInsertItab(ORVEX_ShmDescriptor&,
                                                         ORVEX_ItabDescriptor&,
                                                         ORVEX_ItabChunkMetadata&, bool) {
  return ORVEX_NOT_OK;
}
ORVEX_Retcode ORVEX_PreparedStatement::bindParameter(std::uint32_t, ORVEX_HostType, void*,
                                                     std::int64_t*, std::int64_t, bool) {
  return notBuilt("ORVEX_PreparedStatement::bindParameter");
}
ORVEX_Retcode ORVEX_PreparedStatement::bindParameter(std::uint32_t, ORVEX_HostType, void*,
                                                     std::int64_t*, std::int64_t, std::int64_t,
                                                     std::int64_t, bool) {
  return notBuilt("ORVEX_PreparedStatement::bindParameter");
}
ORVEX_Retcode ORVEX_PreparedStatement::bindParameterAddr(std::uint32_t, ORVEX_HostType, void*,
                                                         std::int64_t*, std::int64_t, bool) {
  return notBuilt("ORVEX_PreparedStatement::bindParameterAddr");
}
ORVEX_Retcode ORVEX_PreparedStatement::bindParameterAddrWorkloadReplay(std::uint32_t,
                                                                       ORVEX_HostType, void*,
                                                                       std::int64_t*,
                                                                       std::int64_t, bool, bool) {
  return notBuilt("ORVEX_PreparedStatement::bindParameterAddrWorkloadReplay");
}
ORVEX_Retcode ORVEX_PreparedStatement::setBindingType(std::uint64_t) {
  return notBuilt("ORVEX_PreparedStatement::setBindingType");
}
ORVEX_Retcode ORVEX_PreparedStatement::setBatchSize(std::uint32_t) {
  return notBuilt("ORVEX_PreparedStatement::setBatchSize");
}
ORVEX_Retcode ORVEX_PreparedStatement::clearParameters() {
  return notBuilt("ORVEX_PreparedStatement::clearParameters");
}
ORVEX_Retcode ORVEX_PreparedStatement::setTableParameter(std::uint32_t, std::uint32_t, bool,
                                                         std::uint32_t) {
  return notBuilt("ORVEX_PreparedStatement::setTableParameter");
}
ORVEX_Retcode ORVEX_PreparedStatement::putTableParameters() {
  return notBuilt("ORVEX_PreparedStatement::putTableParameters");
}
ORVEX_Retcode ORVEX_PreparedStatement::nextParameter(std::int16_t&, void*&) {
  return notBuilt("ORVEX_PreparedStatement::nextParameter");
}
ORVEX_Retcode ORVEX_PreparedStatement::nextParameterByIndex(int&, void*&) {
  return notBuilt("ORVEX_PreparedStatement::nextParameterByIndex");
}
ORVEX_Retcode ORVEX_PreparedStatement::nextParameterByIndex(std::int16_t&, void*&) {
  return notBuilt("ORVEX_PreparedStatement::nextParameterByIndex");
}
ORVEX_Retcode ORVEX_PreparedStatement::putData(void*, std::int64_t*) {
  return notBuilt("ORVEX_PreparedStatement::putData");
}
ORVEX_Retcode ORVEX_PreparedStatement::getObject(int, ORVEX_HostType, void*, std::int64_t*,
                                                 std::int64_t, bool) {
  return notBuilt("ORVEX_PreparedStatement::getObject");
}
// Not supported.
ORVEX_Retcode ORVEX_PreparedStatement::startBatch() {
  return ORVEX::inUnlockedFrame(statementStorage(), ORVEX_NOT_OK,
                                [](ORVEX::Statement&) { return ORVEX_INVALID_OBJECT; });
}
ORVEX_Retcode ORVEX_PreparedStatement::endBatch() { return startBatch(); }
ORVEX_Retcode ORVEX_PreparedStatement::addBatchParameters(std::uint32_t) { return startBatch(); }

ORVEX_ParameterMetaData* ORVEX_PreparedStatement::getParameterMetaData() {
  notBuilt("ORVEX_PreparedStatement::getParameterMetaData");
  return nullptr;
}
ORVEX_ResultSetMetaData* ORVEX_PreparedStatement::getResultSetMetaData() {
  notBuilt("ORVEX_PreparedStatement::getResultSetMetaData");
  return nullptr;
}
ORVEX_ItabWriter* ORVEX_PreparedStatement::getItabWriter() {
  notBuilt("ORVEX_PreparedStatement::getItabWriter");
  return nullptr;
}
ORVEX_ItabReader* ORVEX_PreparedStatement::getItabReader() {
  notBuilt("ORVEX_PreparedStatement::getItabReader");
  return nullptr;
}
const char* ORVEX_PreparedStatement::getWorkloadReplayOutputParameterHash() const {
  return nullptr;
}
bool ORVEX_PreparedStatement::hasWorkloadReplayOutputParameterHash() const { return false; }
