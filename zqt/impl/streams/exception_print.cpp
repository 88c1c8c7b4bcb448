// Printing a zqtc::exception on an output stream (zqt/base/ostream.h).
#include "zqt/base/crash_handlers.h"
#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace zqtc {

namespace {

// The throw location of `record`: its captured addresses through the
// stacktrace hook, or the line that tells why there are none.
void print_throw_location(ostream& out, const error_record& record) {
  if (record.captured_count() != 0) {
    out << "exception throw location:";
    out.put('\n');
    out.flush();
    zqtc_extern::stacktrace_hook().print(out, record.captured(), record.captured_count());
    return;
  }
  const std::uint32_t status = record.first_entry()->status();
  out << impl::missing_throw_location_text(status);
  if (status != entry_status::stack_buffer_failed && status != entry_status::stack_suppressed &&
      status != entry_status::stack_empty) {
    out << status;
  }
  out.put('\n');
}

void print_entry(ostream& out, std::int32_t number, const error_entry& entry) {
  out << "exception";
  out.width(3);
  out << number << ": no." << entry.code() << "  (" << entry.file_name() << ":" << entry.line()
      << ")";
  out.put('\n');
  out << "    ";
  entry.write_message(out);
  const std::uint32_t status = entry.status();
  if ((status & (entry_status::parameter_failed | entry_status::stack_buffer_failed)) != 0) {
    out << "; \"" << impl::entry_status_text(status) << "\" (code:" << status << ")";
  }
  out.put('\n');
  out.flush();
}

}  // namespace

ostream& operator<<(ostream& out, const exception& e) {
  const ios_format_saver saved(out);
  out.exceptions(ios_base::goodbit);  // a stream without buffer gets badbit here
  const error_record* record = e.record();
  if (record == nullptr) {
    out << e.what();
    out.put('\n');
  }
  for (std::int32_t number = 1; record != nullptr; record = record->next(), ++number) {
    record->set_handled();
    for (const error_entry* entry = record->first_entry(); entry != nullptr;
         entry = entry->next()) {
      print_entry(out, number, *entry);
    }
    print_throw_location(out, *record);
  }
  out.flush();
  return out;
}

}  // namespace zqtc
