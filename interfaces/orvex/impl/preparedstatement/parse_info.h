// ORVEX::ParseInfo: what the server said of a prepared SQL text: its
// statement id on each physical connection it was prepared on, its
// function code, the translators of its parameters and of its result
// columns. It implements both metadata interfaces, so that the metadata
// handles read it directly.
//
// Rules this class keeps:
// * Reference counted: the statements that prepared the text and the
//   connection's parse-information cache each hold one reference; the last
//   one given back destroys it, after dropping its server statements when
//   asked to (not when the session is gone).
// * The key is the text as it was sent (command encoding) and one byte for
//   the cursor kind (scrollable or not): two statements that send the same
//   bytes share one parse information through the cache.
// * It lives on its connection's allocator; every operation runs under the
//   connection's API mutex, except the metadata getters the exported
//   interface calls unlocked, which read only what prepare wrote.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/parse_info_cache.h"
#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/partitioning/partitioning_tree.h"
#include "interfaces/orvex/impl/preparedstatement/parameter_metadata.h"
#include "interfaces/orvex/impl/resultset/result_set_metadata.h"
#include "interfaces/orvex/impl/resultset/translator_array.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "zqt/base/vector.h"

namespace ORVEX {

class ParseInfo final : public ResultSetMetaData,
                        public ParameterMetaData,
                        public Session::CachedParseInfo {
 public:
  // A new parse information of `text` (command encoding) with one
  // reference, on the connection of the statement whose roles are
  // `connection`; null without memory.
  static ParseInfo* create(const Session::StatementRoles& connection, const EncodedString& text,
                           bool scrollable) noexcept;
  ParseInfo(const ParseInfo&) = delete;
  ParseInfo& operator=(const ParseInfo&) = delete;

  // ---- Session::CachedParseInfo ----

  const std::uint8_t* cacheKey(std::size_t& length) const noexcept override {
    length = key_.size();
    return key_.data();
  }
  void addReference() noexcept override { ++references_; }
  void releaseReference(bool dropOnServer) noexcept override;
  void markStale() noexcept override { stale_ = true; }
  bool isStale() const noexcept { return stale_; }

  // ---- The statement on the server ----

  const EncodedString& text() const noexcept { return text_; }
  bool isScrollable() const noexcept { return key_.size() > 0 && key_[key_.size() - 1] != 0; }
  // The statement id prepared on physical connection `connectionId`; {0, 0}
  // when it was not prepared there.
  Session::StatementId getStatementId(std::int32_t connectionId) const noexcept;
  // The physical connection it was first prepared on (0: none).
  std::int32_t preparedConnectionId() const noexcept {
    return ids_.empty() ? 0 : ids_[0].connectionId;
  }
  // Records `id`; an id of the same physical connection it replaces is
  // dropped on the server. False without memory.
  bool setStatementId(const Session::StatementId& id) noexcept;

  // ---- The description ----

  std::int16_t getFunctionCode() const noexcept { return functionCode_; }
  void setFunctionCode(std::int16_t code) noexcept { functionCode_ = code; }
  // Function codes 2, 3, 4, 6, 8 and 9.
  bool isUpdateCommand() const noexcept;
  TranslatorArray& parameters() noexcept { return parameters_; }
  TranslatorArray& columns() noexcept { return columns_; }
  // Parameter `index` (1-based) exists and is IN or IN OUT, or OUT or IN OUT.
  bool isInputParameter(std::uint32_t index) const noexcept {
    const Conversion::Translator* t = parameters_.getTranslator(index);
    return t != nullptr && t->getMode() != Conversion::PARAMETER_MODE_OUT;
  }
  bool isOutputParameter(std::uint32_t index) const noexcept {
    const Conversion::Translator* t = parameters_.getTranslator(index);
    return t != nullptr && t->getMode() != Conversion::PARAMETER_MODE_IN;
  }
  // Counted by the parameters' modes.
  std::uint32_t inputParameterCount() const noexcept;
  std::uint32_t outputParameterCount() const noexcept;
  void setOptions(std::uint8_t options) noexcept { options_ = options; }
  // The prepare attribute: the site the statement was force-routed to when
  // it was prepared (0xFF: none). A force-routed statement's internal-table
  // reads go out with the force-routed flag.
  std::uint8_t prepareAttribute() const noexcept { return prepareAttribute_; }
  void setPrepareAttribute(std::uint8_t site) noexcept { prepareAttribute_ = site; }

  // ---- ResultSetMetaData ----

  std::int32_t getColumnCount() const noexcept override {
    return static_cast<std::int32_t>(columns_.size());
  }
  Conversion::Translator* getColumnTranslator(std::int32_t index) const noexcept override {
    return index > 0 ? columns_.getTranslator(static_cast<std::uint32_t>(index)) : nullptr;
  }
  const Conversion::ColumnNames* getColumnNames(std::int32_t index) const noexcept override {
    return index > 0 ? columns_.columnNames(static_cast<std::uint32_t>(index)) : nullptr;
  }
  Session::ItemHome* getLockingConnection() const noexcept override { return &connection_.home; }

  // ---- ParameterMetaData ----

  std::int32_t getParameterCount() const noexcept override {
    return static_cast<std::int32_t>(parameters_.size());
  }
  Conversion::Translator* getParameterTranslator(std::int32_t index) const noexcept override {
    return index > 0 ? parameters_.getTranslator(static_cast<std::uint32_t>(index)) : nullptr;
  }
  std::uint8_t getParameterOptions() const noexcept override { return options_; }

  // ---- Where the statement's rows live (parse_info_routing.cpp) ----

  // The partitioning tree of the PARTITION INFO parts.
  PartitioningTree& partitioning() noexcept { return partitioning_; }
  // The servers that hold the table: the TABLE LOCATION part's and every
  // location the tree names, in ascending order.
  const zqtc::vector<SiteTypeVolumeId>& locations() const noexcept { return locations_; }
  // The position in the locations that the choice among them keeps
  // between executions (0xFFFFFFFF: none chosen yet).
  std::uint32_t& locationIndex() noexcept { return locationIndex_; }
  // Takes a TABLE LOCATION part (one int32 site/volume id per argument).
  void addTableLocations(const Communication::Protocol::Part& part);
  // Takes a PARTITION INFO part into the tree (`first`: the tree of an
  // earlier reply is dropped first).
  void addPartitionInformation(const Communication::Protocol::Part& part,
                               const PartitioningStatement& statement, bool first);
  // Drops the tree and the locations.
  void clearPartitioning() noexcept;

 private:
  void collectLocations();

  explicit ParseInfo(const Session::StatementRoles& connection) noexcept;
  ~ParseInfo() override = default;

  Session::ItemRoles connection_;
  // The site types of the table locations.
  const Session::ConnectionRouting& routing_;
  std::uint32_t references_ = 1;
  bool stale_ = false;
  zqtc::vector<std::uint8_t> key_;
  EncodedString text_;
  zqtc::vector<Session::StatementId> ids_;
  std::int16_t functionCode_ = 0;
  TranslatorArray parameters_;
  TranslatorArray columns_;
  PartitioningTree partitioning_;
  zqtc::vector<SiteTypeVolumeId> locations_;
  zqtc::vector<SiteTypeVolumeId> tableLocations_;
  std::uint32_t locationIndex_ = 0xFFFFFFFF;
  std::uint8_t prepareAttribute_ = 0xFF;
};

}  // namespace ORVEX
