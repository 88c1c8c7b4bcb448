#include "interfaces/orvex/impl/preparedstatement/parse_info.h"

#include <new>

#include "zqt/base/exception.h"

namespace ORVEX {

ParseInfo::ParseInfo(const Session::StatementRoles& connection) noexcept
    : connection_(connection),
      routing_(connection.routing),
      key_(connection.home.getAllocator()),
      text_(connection.home.getAllocator()),
      ids_(connection.home.getAllocator()),
      parameters_(connection.home.getAllocator()),
      columns_(connection.home.getAllocator()),
      partitioning_(connection.home.getAllocator()),
      locations_(connection.home.getAllocator()),
      tableLocations_(connection.home.getAllocator()) {
  partitioning_.setChopBlanks(connection.settings.sessionSettings().chopBlanksInput);
}

ParseInfo* ParseInfo::create(const Session::StatementRoles& connection, const EncodedString& text,
                             bool scrollable) noexcept {
  zqtc::allocator& allocator = connection.home.getAllocator();
  void* block = zqtc::allocator::allocate_no_throw(allocator, sizeof(ParseInfo));
  if (block == nullptr) return nullptr;
  auto* info = new (block) ParseInfo(connection);
  try {
    info->text_.set(text.buffer() != nullptr ? text.buffer() : "", text.byteLength(),
                    text.encoding());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(info->text_.buffer());
    info->key_.assign(bytes, bytes + info->text_.byteLength());
    info->key_.push_back(scrollable ? 1 : 0);
  } catch (const zqtc::exception&) {
    info->releaseReference(false);
    return nullptr;
  }
  return info;
}

void ParseInfo::releaseReference(bool dropOnServer) noexcept {
  if (--references_ != 0) return;
  if (dropOnServer) {
    for (const Session::StatementId& id : ids_) connection_.requests.dropStatement(id);
  }
  zqtc::allocator& allocator = connection_.home.getAllocator();
  this->~ParseInfo();
  zqtc::allocator::deallocate(allocator, this);
}

Session::StatementId ParseInfo::getStatementId(std::int32_t connectionId) const noexcept {
  for (const Session::StatementId& id : ids_) {
    if (id.connectionId == connectionId) return id;
  }
  return {};
}

bool ParseInfo::setStatementId(const Session::StatementId& id) noexcept {
  for (Session::StatementId& known : ids_) {
    if (known.connectionId != id.connectionId) continue;
    if (known.id != id.id) connection_.requests.dropStatement(known);
    known = id;
    return true;
  }
  try {
    ids_.push_back(id);
  } catch (const zqtc::exception&) {
    return false;
  }
  return true;
}

bool ParseInfo::isUpdateCommand() const noexcept {
  switch (functionCode_) {
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 9:
      return true;
    default:
      return false;
  }
}

std::uint32_t ParseInfo::inputParameterCount() const noexcept {
  std::uint32_t n = 0;
  for (std::uint32_t i = 1; i <= parameters_.size(); ++i) {
    if (isInputParameter(i)) ++n;
  }
  return n;
}

std::uint32_t ParseInfo::outputParameterCount() const noexcept {
  std::uint32_t n = 0;
  for (std::uint32_t i = 1; i <= parameters_.size(); ++i) {
    if (isOutputParameter(i)) ++n;
  }
  return n;
}

}  // namespace ORVEX
