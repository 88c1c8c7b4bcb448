// Prepare: the text converted to the command encoding, the parse
// information taken from the connection's cache or built from a PREPARE
// reply (STATEMENTID, PARAMETERMETADATA, RESULTSETMETADATA), and kept in
// the cache for the next statement that prepares the same text.
#include <cstring>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/preparedstatement/parameter_descriptors.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement_partition_keys.h"
#include "interfaces/orvex/impl/properties/client_info.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/retcode_from_error.h"
#include "interfaces/orvex/impl/statement/command_text.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/translator_factory.h"
#include "zqt/base/allocated_ptr.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

std::uint8_t metadataOptions(const StatementSettings& f) noexcept {
  std::uint8_t options = 0;
  if (f.reportDecFloatScale) options |= ResultSetMetaData::REPORT_DECFLOAT_SCALE;
  if (f.compatibleMetadata) options |= ResultSetMetaData::COMPATIBLE_METADATA;
  return options;
}

// The descriptor's mode byte as the translators keep it: any byte but IN
// and IN OUT is OUT.
std::uint8_t parameterMode(std::uint8_t mode) noexcept {
  if (mode == Conversion::PARAMETER_MODE_IN || mode == Conversion::PARAMETER_MODE_INOUT) {
    return mode;
  }
  return Conversion::PARAMETER_MODE_OUT;
}

}  // namespace

ORVEX_Retcode PreparedStatement::prepare(const char* sql, std::int64_t length,
                                         Encoding encoding) noexcept {
  const Session::StatementRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "PreparedStatement::prepare");
  clearItemErrors();
  if (resetResults(true) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  releaseParseInfo();
  ParseInfo* info = nullptr;
  try {
    EncodedString text(commandEncoding(c.settings), c.home.getAllocator());
    if (!toCommandText(c.settings, sql, length, encoding, text)) {
      itemErrors().setRuntimeError(*this, RuntimeError::CHARACTER_CONVERSION_FAILED);
      return trace.returns(ORVEX_NOT_OK);
    }
    if (text.byteLength() == 0) {
      itemErrors().setRuntimeError(*this, RuntimeError::EMPTY_SQL_COMMAND);
      return trace.returns(ORVEX_NOT_OK);
    }
    const StatementSettings& settings = c.settings.sessionSettings();
    const bool scrollable =
        getResultSetType() == RESULT_SET_SCROLL_SENSITIVE && settings.scrollableResultSetSupported;
    info = ParseInfo::create(c, text, scrollable);
  } catch (const zqtc::exception&) {
    info = nullptr;
  }
  if (info == nullptr) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }

  Session::ParseInfoCache& cache = c.home.parseInfoCache();
  std::size_t keyLength = 0;
  const std::uint8_t* key = info->cacheKey(keyLength);
  if (Session::CachedParseInfo* cached = cache.find(key, keyLength)) {
    info->releaseReference(false);  // never prepared
    parseInfo_ = static_cast<ParseInfo*>(cached);
    setFunctionCode(parseInfo_->getFunctionCode());
    return trace.returns(ORVEX_OK);
  }

  info->setOptions(metadataOptions(c.settings.sessionSettings()));
  std::int32_t id = 0;
  try {
    const std::uint8_t site = c.routing.clientInformation().getForceRouteToSite();
    id = site == ClientInfo::NO_FORCED_SITE
             ? c.transaction.primaryConnectionForStatement()
             : c.routing.selectPhysicalConnectionForceRouted(itemErrors(), site);
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    id = 0;
  }
  if (id == 0 && itemErrors().hasError()) {
    info->releaseReference(false);
    return trace.returns(ORVEX_NOT_OK);
  }
  const ORVEX_Retcode rc = executePrepare(*info, id, true);
  if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) {
    info->releaseReference(true);
    return trace.returns(rc);
  }
  parseInfo_ = info;
  cache.keep(*info);
  return trace.returns(rc);
}

ORVEX_Retcode PreparedStatement::reprepare(std::int32_t connectionId) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "PreparedStatement::reprepare");
  if (parseInfo_ == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::NO_PREPARED_SQL_COMMAND);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(executePrepare(*parseInfo_, connectionId, false));
}

ORVEX_Retcode PreparedStatement::executePrepare(ParseInfo& info, std::int32_t connectionId,
                                                bool describe) noexcept {
  const Session::StatementRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "PreparedStatement::executePrepare");
  const std::uint8_t site = c.routing.clientInformation().getForceRouteToSite();
  const bool forced = site != ClientInfo::NO_FORCED_SITE;
  std::uint32_t flags = forced ? PREPARE_FLAGS | FORCE_ROUTED_FLAG : PREPARE_FLAGS;
  ReplyPacket reply;
  ORVEX_Retcode rc = sendSQL(connectionId, info.text(), reply, itemErrors(), &flags, false);
  if (itemErrors().hasError()) rc = retcodeFromError(itemErrors());
  if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) return trace.returns(rc);
  try {
    const ORVEX_Retcode read = readPrepareReply(reply, info, describe);
    if (read != ORVEX_OK) rc = read;
    // The prepare result keeps the site it was force-routed to.
    if (read == ORVEX_OK && describe) info.setPrepareAttribute(site);
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    rc = ORVEX_NOT_OK;
  }
  reply.release();
  return trace.returns(rc);
}

ORVEX_Retcode PreparedStatement::readPrepareReply(ReplyPacket& reply, ParseInfo& info,
                                                  bool describe) {
  const Session::StatementRoles& c = connection();
  const ReplySegment segment = reply.getFirstSegment(&c.requests.packetConnection());
  if (!segment.isValid()) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REPLY_PACKET);
    return ORVEX_NOT_OK;
  }
  workloadReplayContext().updateFromReply(segment, true);
  std::int64_t statementId = 0;
  bool hasStatementId = false;
  P::PartCursor parts(segment);
  while (parts.next()) {
    const P::Part& part = parts.part();
    switch (static_cast<P::PartKind>(part.getPartKind())) {
      case P::PartKind::STATEMENTID:
        hasStatementId = part.copyOut(&statementId, 0, sizeof statementId) == 0;
        break;
      case P::PartKind::PARAMETERMETADATA:
        if (describe && readParameterMetaData(part, info) != ORVEX_OK) return ORVEX_NOT_OK;
        break;
      case P::PartKind::RESULTSETMETADATA: {
        if (!describe) break;
        P::ResultSetMetaDataPart metadata(part);
        if (c.settings.sessionSettings().clientSideEncryptionVersion != 0) {
          metadata.setExtensionPresent(true);
          metadata.scanColumnEntries();
        }
        if (parseResultSetMetaData(metadata, info.columns()) != ORVEX_OK) return ORVEX_NOT_OK;
        break;
      }
      case P::PartKind::STATEMENT_CONTEXT: {
        P::StatementContextPart context(part);
        updateDiagnosticData(context);
        break;
      }
      default:
        break;
    }
  }
  if (parts.fault() != P::LayoutFault::NONE || !hasStatementId || statementId == 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REPLY_PACKET);
    return ORVEX_NOT_OK;
  }
  if (describe) readRoutingParts(segment, info);
  if (describe) info.setFunctionCode(segment.getFunctionCode());
  setFunctionCode(info.getFunctionCode());
  std::int32_t physical = reply.getPhysicalConnectionId();
  if (physical == 0) physical = c.transaction.primaryConnectionForStatement();
  if (!info.setStatementId({statementId, physical})) {
    itemErrors().addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

void PreparedStatement::readRoutingParts(const ReplySegment& segment, ParseInfo& info) {
  // After the parameter descriptions, which the key parameters refer to.
  info.clearPartitioning();
  const PreparedStatementKeys keys(*this, &info);
  bool firstPartition = true;
  P::PartCursor parts(segment);
  while (parts.next()) {
    const P::Part& part = parts.part();
    if (part.getPartKind() == P::partKindCode(P::PartKind::TABLE_LOCATION) && firstPartition) {
      info.addTableLocations(part);
    } else if (part.getPartKind() == P::partKindCode(P::PartKind::PARTITION_INFO)) {
      info.addPartitionInformation(part, keys, firstPartition);
      firstPartition = false;
    }
  }
}

ORVEX_Retcode PreparedStatement::readParameterMetaData(const P::Part& part, ParseInfo& info) {
  const Session::StatementRoles& c = connection();
  ParameterDescriptors descriptors(part,
                                   c.settings.sessionSettings().clientSideEncryptionVersion != 0);
  if (!descriptors.checkLayout()) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REPLY_PACKET);
    return ORVEX_NOT_OK;
  }
  const Conversion::ConnectionSettings settings = translatorSettings();
  const Conversion::TranslatorItem item(*this, itemErrors(), c.home.getAllocator(), settings);
  zqtc::allocator& allocator = c.home.getAllocator();
  for (std::uint32_t i = 0; i < descriptors.count(); ++i) {
    const ParameterDescriptor d = descriptors.descriptor(i);
    Conversion::ParameterMetaData metadata;
    metadata.typeCode = d.typeCode;
    metadata.length = d.length;
    metadata.fraction = d.fraction;
    metadata.mode = parameterMode(d.mode);
    metadata.nullable = (d.options & ParameterDescriptor::NULLABLE) != 0;
    if (const std::uint8_t flag = descriptors.extensionFlag(i); (flag & 1) != 0) {
      // A parameter of a column encrypted on the client: its values are
      // encrypted with the column key its descriptor names, and an output
      // value is decrypted with it.
      namespace CE = ClientEncryption;
      const CE::CipherUse use = metadata.mode == Conversion::PARAMETER_MODE_IN    ? CE::CipherUse::Encrypt
                                : metadata.mode == Conversion::PARAMETER_MODE_OUT ? CE::CipherUse::Decrypt
                                                                                  : CE::CipherUse::EncryptAndDecrypt;
      if (const std::uint8_t* keyId = descriptors.extensionKeyId(i); keyId != nullptr) {
        metadata.cipher = c.home.columnCipher(keyId, flag, use, *this, itemErrors());
      }
      if (metadata.cipher == nullptr) {
        if (!itemErrors().hasError()) {
          itemErrors().setRuntimeError(*this, RuntimeError::FEATURE_NOT_IMPLEMENTED,
                                       "CLIENT-SIDE ENCRYPTED PARAMETER", "prepared statement",
                                       static_cast<std::int32_t>(0));
        }
        return ORVEX_NOT_OK;
      }
    }
    // An OUT parameter is read like a result column (and so takes the
    // column translator where its class has none of its own yet).
    Conversion::TranslatorRef translator =
        metadata.mode == Conversion::PARAMETER_MODE_OUT
            ? Conversion::createColumnTranslator(i + 1, metadata, item)
            : Conversion::createTranslator(i + 1, metadata, item, true);
    if (translator == nullptr) return ORVEX_NOT_OK;
    void* block = zqtc::allocator::allocate(allocator, sizeof(Conversion::ColumnNames));
    zqtc::allocated_ptr<Conversion::ColumnNames> names(
        new (block) Conversion::ColumnNames(allocator), allocator);
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    descriptors.name(d, bytes, length);
    names->column.set(bytes != nullptr ? bytes : reinterpret_cast<const std::uint8_t*>(""), length,
                      ORVEX_StringEncodingType::CESU8);
    translator->setColumnNames(static_cast<zqtc::allocated_ptr<Conversion::ColumnNames>&&>(names));
    if (!info.parameters().addTranslator(static_cast<Conversion::TranslatorRef&&>(translator))) {
      itemErrors().addMemoryAllocationFailed(1);
      return ORVEX_NOT_OK;
    }
  }
  return ORVEX_OK;
}

}  // namespace ORVEX
