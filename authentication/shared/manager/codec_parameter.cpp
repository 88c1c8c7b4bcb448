#include "authentication/shared/manager/codec_parameter.h"

#include <cstring>
#include <utility>

#include "zqt/base/msgarg.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_except.h"

namespace Authentication {

namespace {

[[noreturn]] void raiseOutOfRange(const char* file, std::int32_t line, const char* text) {
  zqtc::raise_exception(zqtc::out_of_range(file, line, text));
}

}  // namespace

std::size_t getLengthHeaderSize(std::size_t length) noexcept {
  return length <= kMaxShortLength ? 1 : 3;
}

void writeLengthHeader(std::size_t length, Crypto::Buffer& buffer) {
  if (length <= kMaxShortLength) {
    const auto byte = static_cast<std::uint8_t>(length);
    buffer.append(&byte, 1);
    return;
  }
  const std::uint8_t header[3] = {0xFF, static_cast<std::uint8_t>(length >> 8),
                                  static_cast<std::uint8_t>(length)};
  buffer.append(header, sizeof header);
}

std::size_t CodecParameterReference::getEncodedSize() const {
  if (size() != 0 && std::as_const(*this).data() == nullptr) {
    zqtc::raise_exception(zqtc::null_pointer(__FILE__, __LINE__, "empty pointer for parameter"));
  }
  if (size() > kMaxParameterSize) {
    raiseOutOfRange(__FILE__, __LINE__, "size of parameter bigger then 2 Bytes");
  }
  return size() + getLengthHeaderSize(size());
}

void CodecParameterReference::encode(Crypto::Buffer& buffer) const {
  writeLengthHeader(size(), buffer);
  if (size() != 0) buffer.append(std::as_const(*this).data(), size());
}

bool CodecParameterReference::equals(const char* text) const noexcept {
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  return length == size() && (length == 0 || isEqual(text, length));
}

CodecParameterCollection::CodecParameterCollection(zqtc::allocator& a, bool nested) noexcept
    : allocator_(a), nested_(nested), parameters_(a) {}

void CodecParameterCollection::append(CodecParameter* parameter) {
  zqtc::allocated_ptr<CodecParameter> owned(parameter, allocator_);
  parameters_.push_back(std::move(owned));
}

void CodecParameterCollection::addParameter(const void* data, std::size_t length) {
  append(zqtc::new_object<CodecParameterReference>(allocator_, data, length));
}

void CodecParameterCollection::addParameter(const char* text) {
  addParameter(text, text == nullptr ? 0 : std::strlen(text));
}

void CodecParameterCollection::addParameter(const zqtc::basic_string<char>& text) {
  addParameter(text.data(), text.size());
}

void CodecParameterCollection::addParameter(const Crypto::Buffer& buffer) {
  addParameter(buffer.data(), buffer.size());
}

void CodecParameterCollection::addEmptyParameter() { addParameter(nullptr, 0); }

void CodecParameterCollection::addParameters(const CodecParameterList& views) {
  for (const CodecParameterReference& view : views) {
    append(zqtc::new_object<CodecParameterReference>(allocator_, view));
  }
}

void CodecParameterCollection::addByte(std::uint8_t value) {
  append(zqtc::new_object<CodecParameterPOD<std::uint8_t>>(allocator_, value));
}

CodecParameterCollection& CodecParameterCollection::addCollection() {
  auto* nested = zqtc::new_object<CodecParameterCollection>(allocator_, allocator_, true);
  append(nested);
  return *nested;
}

std::size_t CodecParameterCollection::getBodySize() const {
  if (parameters_.size() == 0) raiseOutOfRange(__FILE__, __LINE__, "no parameters to write");
  if (parameters_.size() > kMaxParameterCount) {
    raiseOutOfRange(__FILE__, __LINE__, "too many parameters (>255) parameters to write");
  }
  std::size_t body = 2;
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    const std::size_t size = parameters_[i]->getEncodedSize();
    if (body + size < body) {
      zqtc::overflow_error e(__FILE__, __LINE__, "adding param[$paramNr$] would overflow!");
      e << zqtc::msgarg_uint64("paramNr", i);
      zqtc::raise_exception(e);
    }
    body += size;
  }
  if (body > kMaxTokenSize) {
    zqtc::out_of_range e(__FILE__, __LINE__,
                         "needed size bigger then max codec size: $codecSize$ > $max$");
    e << zqtc::msgarg_uint64("codecSize", body) << zqtc::msgarg_uint64("max", kMaxTokenSize);
    zqtc::raise_exception(e);
  }
  // A nested list is one parameter of its parent: its body must fit the
  // parameter's header, or the parent's length field would be wrong.
  if (nested_ && body > kMaxParameterSize) {
    raiseOutOfRange(__FILE__, __LINE__, "nested parameter list bigger then 2 Bytes");
  }
  return body;
}

std::size_t CodecParameterCollection::getEncodedSize() const {
  const std::size_t body = getBodySize();
  return nested_ ? body + getLengthHeaderSize(body) : body;
}

void CodecParameterCollection::encode(Crypto::Buffer& buffer) const {
  if (parameters_.size() == 0) raiseOutOfRange(__FILE__, __LINE__, "no parameters to write");
  if (parameters_.size() > kMaxParameterCount) {
    zqtc::out_of_range e(__FILE__, __LINE__, "too many parameters to write: $paramCount$ > 255");
    e << zqtc::msgarg_uint64("paramCount", parameters_.size());
    zqtc::raise_exception(e);
  }
  if (nested_) writeLengthHeader(getBodySize(), buffer);
  const std::uint8_t count[2] = {static_cast<std::uint8_t>(parameters_.size()), 0};
  buffer.append(count, sizeof count);
  for (const zqtc::allocated_ptr<CodecParameter>& parameter : parameters_) {
    parameter->encode(buffer);
  }
}

void CodecParameterCollection::write(Crypto::DynamicBuffer& buffer) const {
  const std::size_t size = getEncodedSize();
  buffer.resize(size, false, false);
  encode(buffer);
}

}  // namespace Authentication
