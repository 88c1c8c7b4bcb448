// zqtc::msg_write_stream and rendering a message onto a stream
// (zqt/base/error_record.h).
#include <cstring>

#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace zqtc {

msg_write_stream::msg_write_stream(ostream& out) noexcept
    : out_(out), saved_mask_(out.exceptions()) {
  out.set_mask_quietly(ios_base::goodbit);
  if (out.rdbuf() != nullptr) out.clear();  // with mask 0 this never raises
}

msg_write_stream::~msg_write_stream() { out_.set_mask_quietly(saved_mask_); }

bool msg_write_stream::write(const char* data, std::size_t length) noexcept {
  try {
    out_.write(data, static_cast<streamsize>(length));
  } catch (const exception& e) {
    // Only a tied stream's flush can raise here (the mask is 0): the output
    // stops.
    e.caught();
    return false;
  } catch (...) {
    return false;
  }
  return out_.good();
}

bool msg_write_stream::write_unused(const char* name, std::size_t name_length, const char* value,
                                    std::size_t value_length) noexcept {
  while (value_length > 0) {
    const char last = value[value_length - 1];
    if (last != ' ' && last != '\r' && last != '\n') break;
    --value_length;
  }
  const bool multi_line = value_length != 0 && std::memchr(value, '\n', value_length) != nullptr;
  if (name_length != 0) {
    const char* prefix = multi_line ? "\n$" : (previous_multi_line_ ? "$" : "; $");
    write(prefix, std::strlen(prefix));
    write(name, name_length);
    write("$=", 2);
    if (multi_line) write("\n", 1);
  } else {
    write(multi_line ? "\n" : ". ", multi_line ? 1 : 2);
  }
  write(value, value_length);
  if (multi_line) write("\n", 1);
  previous_multi_line_ = multi_line;
  return out_.good();
}

bool error_entry::write_message(ostream& out) const noexcept {
  msg_write_stream stream(out);
  return render(stream);
}

}  // namespace zqtc
