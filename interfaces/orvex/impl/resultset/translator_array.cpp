#include "interfaces/orvex/impl/resultset/translator_array.h"

#include <cstring>

#include "interfaces/orvex/impl/protocol/metadata_parts.h"
#include "interfaces/orvex/impl/resultset/column_field_length.h"
#include "interfaces/orvex/impl/resultset/column_size_estimate.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace {

constexpr std::int32_t ENCRYPTED_FIELD_TYPE_CODE = 13;  // VARBINARY

}  // namespace

TranslatorArray::TranslatorArray(zqtc::allocator& allocator) noexcept
    : allocator_(&allocator),
      translators_(allocator),
      typeCodes_(allocator),
      descriptions_(allocator) {}

TranslatorArray::~TranslatorArray() { clear(); }

void TranslatorArray::clear() noexcept {
  if (!shared_) {
    const Conversion::TranslatorDeleter destroy(*allocator_);
    for (Translator*& t : translators_) {
      destroy(t);
      t = nullptr;
    }
  }
  translators_.clear();
  typeCodes_.clear();
  descriptions_.clear();
  nameArea_ = 0;
  estimatedRowSize_ = 0;
  lobColumns_ = false;
  keepable_ = false;
}

void TranslatorArray::destroy() noexcept {
  zqtc::allocator& allocator = *allocator_;
  this->~TranslatorArray();
  zqtc::allocator::deallocate(allocator, this);
}

void TranslatorArray::markKeepable(const Conversion::ConnectionSettings& settings) noexcept {
  keepable_ = false;
  if (shared_ || descriptions_.empty()) return;
  for (const Translator* t : translators_) {
    if (t == nullptr || t->isEncrypted() || t->isLOBColumn()) return;
  }
  settings_ = settings;
  keepable_ = true;
}

namespace {

bool sameSettings(const Conversion::ConnectionSettings& a,
                  const Conversion::ConnectionSettings& b) noexcept {
  return a.chopBlanks == b.chopBlanks && a.chopBlanksInput == b.chopBlanksInput &&
         a.spaceOption == b.spaceOption && a.decimalSeparator == b.decimalSeparator &&
         a.dataFormatVersion == b.dataFormatVersion && a.spatialTypes == b.spatialTypes &&
         a.businessSuiteMode == b.businessSuiteMode &&
         a.everBusinessSuiteMode == b.everBusinessSuiteMode && a.diagnostics == b.diagnostics;
}

}  // namespace

bool TranslatorArray::describesExactly(
    const Communication::Protocol::ResultSetMetaDataPart& part,
    const Conversion::ConnectionSettings& settings) const noexcept {
  namespace P = Communication::Protocol;
  if (!isKeepable() || !part.isValid()) return false;
  const std::size_t readable = part.getReadableLength();
  if (descriptions_.size() != P::PartHeader::SIZE + readable) return false;
  if (part.getArgumentCount() < 0 ||
      static_cast<std::uint32_t>(part.getArgumentCount()) != size()) {
    return false;
  }
  // The kept header's argument count was checked through size(); the
  // descriptors and names decide the rest.
  return std::memcmp(descriptions_.data() + P::PartHeader::SIZE,
                     part.getHeader() + P::PartHeader::SIZE, readable) == 0 &&
         sameSettings(settings_, settings);
}

void TranslatorArray::assign(TranslatorArray& source) {
  if (&source == this) return;
  clear();
  translators_.assign(source.translators_.begin(), source.translators_.end());
  try {
    typeCodes_.assign(source.typeCodes_.begin(), source.typeCodes_.end());
    descriptions_.assign(source.descriptions_.begin(), source.descriptions_.end());
  } catch (const zqtc::exception&) {
    translators_.clear();
    typeCodes_.clear();
    throw;
  }
  nameArea_ = source.nameArea_;
  estimatedRowSize_ = source.estimatedRowSize_;
  lobColumns_ = source.lobColumns_;
  if (!source.shared_) {
    source.shared_ = true;
    shared_ = false;
  } else {
    shared_ = true;
  }
}

bool TranslatorArray::reserve(std::uint32_t count) noexcept {
  try {
    translators_.reserve(translators_.size() + count);
    typeCodes_.reserve(typeCodes_.size() + count);
  } catch (const zqtc::exception&) {
    return false;
  }
  return true;
}

bool TranslatorArray::addTranslator(Conversion::TranslatorRef translator) noexcept {
  if (translator == nullptr) return false;
  try {
    translators_.push_back(translator.get());
  } catch (const zqtc::exception&) {
    return false;  // the translator goes with its reference
  }
  try {
    typeCodes_.push_back(translator->isEncrypted() ? ENCRYPTED_FIELD_TYPE_CODE
                                                   : std::int32_t{translator->getTypeCode()});
  } catch (const zqtc::exception&) {
    translators_.pop_back();
    return false;
  }
  estimatedRowSize_ += getEstimatedColumnSize(*translator);
  lobColumns_ = lobColumns_ || isLOBFieldTypeCode(typeCodes_.back());
  translator.release();  // the array owns it now (unless shared)
  return true;
}

bool TranslatorArray::matchesMetaData(
    const Communication::Protocol::ResultSetMetaDataPart& part) const noexcept {
  const std::int32_t count = part.getArgumentCount();
  if (count < 0 || static_cast<std::uint32_t>(count) != size()) return false;
  for (std::uint32_t i = 0; i < size(); ++i) {
    Communication::Protocol::ColumnDescriptor d;
    const Translator* t = translators_[i];
    if (t == nullptr || !part.getColumnDescriptor(i, d)) return false;
    const std::int32_t scale = d.fraction < 0 ? 32767 : d.fraction;
    if (d.typeCode != t->getTypeCode() || d.length != t->getLength() || scale != t->getScale()) {
      return false;
    }
  }
  return true;
}

bool TranslatorArray::keepColumnDescriptions(
    const Communication::Protocol::ResultSetMetaDataPart& part, std::uint32_t nameArea) noexcept {
  descriptions_.clear();
  nameArea_ = 0;
  if (!part.isValid()) return true;
  const std::uint8_t* header = part.getHeader();
  const std::size_t size = Communication::Protocol::PartHeader::SIZE + part.getReadableLength();
  try {
    descriptions_.resize(size);
  } catch (const zqtc::exception&) {
    descriptions_.clear();
    return false;
  }
  std::memcpy(descriptions_.data(), header, size);
  nameArea_ = nameArea;
  return true;
}

const Conversion::ColumnNames* TranslatorArray::columnNames(std::uint32_t index) const noexcept {
  Translator* t = getTranslator(index);
  if (t == nullptr) return nullptr;
  if (t->columnNames() != nullptr || descriptions_.empty()) return t->columnNames();
  // A view of the kept copy reads nothing past it; the copy is const to
  // every reader (the view's type wants writable bytes).
  auto* begin = const_cast<std::uint8_t*>(descriptions_.data());
  const Communication::Protocol::ResultSetMetaDataPart part(
      Communication::Protocol::Part(begin, begin + descriptions_.size()));
  try {
    t->setColumnNames(Conversion::makeColumnNames(index, part, nameArea_, *allocator_));
  } catch (const zqtc::exception&) {
    return nullptr;
  }
  return t->columnNames();
}

}  // namespace ORVEX
