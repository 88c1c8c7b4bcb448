#include "interfaces/orvex/impl/trace/trace_environment.h"

#include <string_view>

#include "basisclient/environment.h"
#include "interfaces/orvex/impl/trace/bounded_text.h"
#include "interfaces/orvex/impl/trace/process_id_name.h"
#include "platform/integer_print.h"

namespace ORVEX {

namespace {

// At least `width` digits, zeros in front, as "%0Nd".
void appendPadded(internal::BoundedText& text, std::uint32_t value, std::int32_t width) noexcept {
  char digits[24];
  const std::int32_t length = platform::print_integer(digits, sizeof digits, value, width, 0);
  if (length > 0) text.append(digits, static_cast<std::size_t>(length));
}

}  // namespace

const TraceEnvironment& TraceEnvironment::process() noexcept {
  static const TraceEnvironment environment(
      Basis::getenv("WYD_ORVEX_TRACEFILE"), Basis::getenv("WYD_ORVEX_TRACEOPTS"),
      System::getCurrentProcessId(), platform::local_time_now());
  return environment;
}

TraceEnvironment::TraceEnvironment(const char* file, const char* options, std::uint32_t processId,
                                   const platform::calendar_time& localTime) noexcept {
  if (file == nullptr || options == nullptr) return;
  active_ = true;

  const std::string_view path(file);
  const std::size_t slash = path.rfind('/');
  const std::string_view directory =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  const std::string_view fileName = path.substr(directory.size());
  char prepared[2 * TraceSettings::FILE_NAME_SIZE];
  internal::BoundedText name(prepared, sizeof prepared);
  if (fileName.empty()) {
    name << file;
  } else {
    const std::size_t dot = fileName.rfind('.');
    const std::string_view baseName = fileName.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
    name.append(directory.data(), directory.size());
    if (!baseName.empty()) {
      name.append(baseName.data(), baseName.size()) << '-';
      appendPadded(name, localTime.year, 4);
      appendPadded(name, localTime.month, 2);
      appendPadded(name, localTime.day, 2);
      name << '-';
      appendPadded(name, localTime.hour, 2);
      appendPadded(name, localTime.minute, 2);
      appendPadded(name, localTime.second, 2);
    }
    if (!extension.empty()) name.append(".", 1).append(extension.data(), extension.size());
  }

  // The first "%p" becomes the process id; the result is cut.
  internal::BoundedText result(fileName_, sizeof fileName_);
  internal::appendWithProcessId(
      std::string_view(name.data(), name.size()), processId,
      [&result](const char* piece, std::size_t length) { result.append(piece, length); });

  parseTraceOptions(options_, options);
}

}  // namespace ORVEX
