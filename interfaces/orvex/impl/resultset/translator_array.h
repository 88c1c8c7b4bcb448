// ORVEX::TranslatorArray: the translators of a result's columns (or of a
// prepared statement's parameters) in their order, with the type code of
// each as the rows carry it and the row size they add up to.
//
// Rules this class keeps:
// * Ownership: while the shared flag is clear the array owns its
//   translators and destroys each (its complete object given back to the
//   array's allocator) when it is cleared or destroyed; with the flag set
//   it leaves them alone. assign hands the translators over: the target
//   owns them when the source did, and the source then no longer does.
// * The type-code list holds 13 (VARBINARY) for a column encrypted on the
//   client, whose field is a VARBINARY field whatever its type, and the
//   translator's type code otherwise.
// * Both lists, the translators and the kept column descriptions live on
//   the allocator given at construction, which outlives the array.
// * Column names are made on first request: a result column's translator
//   that has none takes them from the copy of the RESULTSETMETADATA part
//   the array keeps (keepColumnDescriptions), so that a result read
//   without asking for its names never copies them.
// * An array built from a result's RESULTSETMETADATA part may be kept by
//   the connection when its result is done (Session::KeptColumns) and
//   taken again for a later result whose part has the very same bytes,
//   read under the same connection settings: its translators are then
//   what building them anew would make. Only an array without client-side
//   encryption and without LOB columns, built while the part had no
//   extension, is offered (markKeepable).
// * No lock: the owning statement or result set serialises access.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/kept_columns.h"
#include "interfaces/orvex/impl/translators/translator_factory.h"
#include "zqt/base/allocator.h"
#include "zqt/base/vector.h"

namespace Communication::Protocol {
class ResultSetMetaDataPart;
}

namespace ORVEX {

class TranslatorArray final : public Session::KeptColumns {
 public:
  using Translator = Conversion::Translator;

  // Empty and owning, on `allocator`.
  explicit TranslatorArray(zqtc::allocator& allocator) noexcept;
  TranslatorArray(const TranslatorArray&) = delete;
  TranslatorArray& operator=(const TranslatorArray&) = delete;
  // clear, then the storage of both lists goes back to their allocator.
  ~TranslatorArray();

  // When the array owns its translators, destroys each (a null entry is
  // passed over); then empties both lists (their storage is kept) and sets
  // the estimated row size to 0 (and no LOB column). The ownership flag
  // stays.
  void clear() noexcept;
  // Nothing for `source` == this. Else clears this array and takes copies
  // of the source's translator pointers, type codes, estimated row size
  // and LOB flag;
  // when the source owned its translators this array owns them now and
  // the source is marked shared, else this array is marked shared too.
  // Raises zqtc::bad_alloc (this array then empty, the source unchanged).
  void assign(TranslatorArray& source);

  // Makes room for `count` more translators, so that adding them does not
  // grow the lists one step at a time. False when there is no memory for
  // it (nothing changed; addTranslator still grows the lists).
  bool reserve(std::uint32_t count) noexcept;
  // Appends `translator` (which must come from this array's allocator):
  // the estimated row size grows by its column size estimate
  // (column_size_estimate.h) and its type code is listed (13 when it is
  // encrypted). False when the lists cannot grow: the translator is then
  // destroyed and nothing changed.
  bool addTranslator(Conversion::TranslatorRef translator) noexcept;

  // The translator of 1-based `index`; null outside 1 to size().
  Translator* getTranslator(std::uint32_t index) const noexcept {
    if (index == 0 || index > translators_.size()) return nullptr;
    return translators_[index - 1];
  }
  std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(translators_.size()); }
  // The type codes, one per translator: [typeCodes(), typeCodes() + size()).
  const std::int32_t* typeCodes() const noexcept { return typeCodes_.data(); }
  std::int64_t getEstimatedRowSize() const noexcept { return estimatedRowSize_; }
  // True when a type code is a LOB's (column_field_length.h).
  bool hasLOBColumns() const noexcept { return lobColumns_; }

  // True when the array describes the columns of `part`: as many
  // translators as descriptors, and for each column the same type code,
  // length and scale (a descriptor's scale 32767 meaning none declared).
  bool matchesMetaData(const Communication::Protocol::ResultSetMetaDataPart& part) const noexcept;

  // Keeps a copy of `part` (its header and readable data; `nameArea` as
  // checkColumnLayout gave it), from which columnNames makes the names of a
  // translator that has none; replaces the copy kept before. False when
  // the copy cannot be allocated: nothing is kept then.
  bool keepColumnDescriptions(const Communication::Protocol::ResultSetMetaDataPart& part,
                              std::uint32_t nameArea) noexcept;
  // The names of column `index` (1-based): its translator's, else made
  // from the kept descriptions and given to the translator. Null outside 1
  // to size(), without names and kept descriptions, or when the names
  // cannot be allocated.
  const Conversion::ColumnNames* columnNames(std::uint32_t index) const noexcept;

  // Marks an owning array built from its kept descriptions under
  // `settings` as one the connection may keep; nothing for an array that
  // is shared, has no kept descriptions, an encrypted or a LOB column.
  void markKeepable(const Conversion::ConnectionSettings& settings) noexcept;
  bool isKeepable() const noexcept { return keepable_ && !shared_; }
  // True when the array is keepable and `part` (read without extension) is
  // byte for byte the part it was built from, under equal `settings`.
  bool describesExactly(const Communication::Protocol::ResultSetMetaDataPart& part,
                        const Conversion::ConnectionSettings& settings) const noexcept;
  // ---- Session::KeptColumns ----
  // Destroys the array and gives its block back to its allocator.
  void destroy() noexcept override;

  bool ownsTranslators() const noexcept { return !shared_; }
  // Marks the translators as another's (true) or this array's own.
  void setShared(bool shared) noexcept { shared_ = shared; }
  zqtc::allocator& allocator() const noexcept { return *allocator_; }

 private:
  zqtc::allocator* allocator_;             // not owned
  bool shared_ = false;                    // set: the translators are not owned
  zqtc::vector<Translator*> translators_;  // owned unless shared_
  zqtc::vector<std::int32_t> typeCodes_;   // one per translator
  std::int64_t estimatedRowSize_ = 0;
  bool lobColumns_ = false;                  // a type code is a LOB's
  zqtc::vector<std::uint8_t> descriptions_;  // the kept part: header and readable data
  std::uint32_t nameArea_ = 0;               // of the kept part
  bool keepable_ = false;                    // markKeepable's verdict, until cleared
  Conversion::ConnectionSettings settings_;  // those it was built under, when keepable
};

}  // namespace ORVEX
