// The standard streams zqtc::cin, zqtc::cout and zqtc::cerr
// (zqt/base/iostream.h).
#include "zqt/base/import.h"
#include "zqt/base/iostream.h"
#include "zqt/base/never_destroyed.h"
#include "zqt/base/std_streambuf.h"

namespace zqtc {

namespace {

struct standard_input_output {
  standard_input_output() { input.tie(&output); }

  std_streambuf input_buffer{0};
  std_streambuf output_buffer{1};
  istream input{&input_buffer};
  ostream output{&output_buffer};
};

struct standard_error {
  std_streambuf buffer{2};
  ostream stream{&buffer};
};

// Standard streams being built on this thread (a fatal abort during their
// construction must not wait for them).
thread_local int t_building = 0;

class building_scope {
 public:
  building_scope() noexcept { ++t_building; }
  ~building_scope() { --t_building; }
  building_scope(const building_scope&) = delete;
  building_scope& operator=(const building_scope&) = delete;
};

standard_input_output& input_output() {
  const building_scope scope;
  static impl::never_destroyed<standard_input_output> streams;
  return streams.get();
}

standard_error& error_stream() {
  const building_scope scope;
  static impl::never_destroyed<standard_error> stream;
  return stream.get();
}

// The one-time set-up that the first use of any standard stream runs: the
// source root, then standard input and output with their tie.
void set_up_once() {
  static const bool done = [] {
    impl::strip_source_root("");
    input_output();
    return true;
  }();
  static_cast<void>(done);
}

}  // namespace

istream& cin() {
  set_up_once();
  return input_output().input;
}

ostream& cout() {
  set_up_once();
  return input_output().output;
}

ostream& cerr() {
  set_up_once();
  return error_stream().stream;
}

ostream* impl::standard_error_if_available() noexcept {
  if (t_building != 0) return nullptr;
  try {
    return &error_stream().stream;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace zqtc
