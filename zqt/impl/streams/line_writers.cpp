// Writing a list of strings, one a line.
#include "zqt/base/line_writers.h"

namespace zqtc {

ostream_position<char> write_lines(const string* first, const string* end, ostream& out) {
  static constexpr char line_feed = '\n';
  for (; first != end; ++first) {
    out << *first;
    out.insert(&line_feed, 1);
  }
  return {&out};
}

}  // namespace zqtc
