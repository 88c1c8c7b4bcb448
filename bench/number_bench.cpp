// Number text of the template library beside the standard library in the
// same run: writing integers and doubles through a zqtc::ostream (and
// directly through its num_put facet), reading them through a
// zqtc::istream (and its num_get facet), each over a stream buffer on
// memory, with std::to_chars / std::from_chars and std::ostringstream /
// std::istringstream (rewound, not rebuilt) as the baselines. Every row
// handles one value of a fixed set of 1024 (integers of every length and
// sign, doubles of every magnitude) per iteration.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "zqt/base/ios_base.h"
#include "zqt/base/istream.h"
#include "zqt/base/locale.h"
#include "zqt/base/num_get.h"
#include "zqt/base/num_put.h"
#include "zqt/base/ostream.h"
#include "zqt/base/streambuf.h"

namespace {

constexpr std::size_t kValues = 1024;

const std::vector<std::int64_t>& integers() {
  static const std::vector<std::int64_t> values = [] {
    std::mt19937_64 random(3);
    std::vector<std::int64_t> v(kValues);
    for (auto& x : v) {
      const auto bits = static_cast<int>(random() % 64);
      x = static_cast<std::int64_t>(random() >> (63 - bits));
      if ((random() & 1) != 0) x = -x;
    }
    return v;
  }();
  return values;
}

const std::vector<double>& doubles() {
  static const std::vector<double> values = [] {
    std::mt19937_64 random(5);
    std::vector<double> v(kValues);
    for (auto& x : v) {
      x = static_cast<double>(random() % 1000000007) *
          std::pow(10.0, static_cast<int>(random() % 40) - 25);
    }
    return v;
  }();
  return values;
}

// The texts of the values, as the standard streams write them (integers
// in full, doubles with 15 significant digits).
template <class V>
std::vector<std::string> texts_of(const std::vector<V>& values) {
  std::vector<std::string> texts;
  for (const V v : values) {
    std::ostringstream s;
    s.precision(15);
    s << v;
    texts.push_back(s.str());
  }
  return texts;
}

// A stream buffer on memory: output into a fixed area, input from a text.
class memory_buffer : public zqtc::basic_streambuf<char> {
 public:
  void rewind_output() { setp(area_, area_ + sizeof area_); }
  std::size_t written() const { return static_cast<std::size_t>(pptr() - pbase()); }
  void read_from(const std::string& text) {
    char* p = const_cast<char*>(text.data());
    setg(p, p, p + text.size());
  }

 private:
  char area_[128];
};

class bench_stream : public zqtc::ios_base {
 public:
  bench_stream() { init(); }
};

template <class V>
void put_facet(benchmark::State& state, const std::vector<V>& values, zqtc::streamsize precision) {
  const auto& facet = zqtc::use_facet<zqtc::num_put<char>>(zqtc::locale());
  memory_buffer buffer;
  bench_stream stream;
  stream.precision(precision);
  std::size_t i = 0;
  for (auto _ : state) {
    buffer.rewind_output();
    facet.put(zqtc::ostreambuf_iterator<char>(&buffer), stream, ' ', values[i++ % kValues]);
    benchmark::DoNotOptimize(buffer.written());
  }
}

template <class V>
void put_stream(benchmark::State& state, const std::vector<V>& values, zqtc::streamsize precision) {
  memory_buffer buffer;
  zqtc::ostream out(&buffer);
  out.precision(precision);
  std::size_t i = 0;
  for (auto _ : state) {
    buffer.rewind_output();
    out << values[i++ % kValues];
    benchmark::DoNotOptimize(buffer.written());
  }
}

template <class V>
void put_ostringstream(benchmark::State& state, const std::vector<V>& values, int precision) {
  std::ostringstream s;
  s.precision(precision);
  std::size_t i = 0;
  for (auto _ : state) {
    s.seekp(0);
    s << values[i++ % kValues];
    benchmark::DoNotOptimize(s.tellp());
  }
}

void BM_format_int64_stream(benchmark::State& state) { put_stream(state, integers(), 6); }
void BM_format_int64_num_put(benchmark::State& state) { put_facet(state, integers(), 6); }
void BM_format_int64_to_chars(benchmark::State& state) {
  char text[32];
  std::size_t i = 0;
  for (auto _ : state) {
    const auto r = std::to_chars(text, text + sizeof text, integers()[i++ % kValues]);
    benchmark::DoNotOptimize(r.ptr);
  }
}
void BM_format_int64_ostringstream(benchmark::State& state) {
  put_ostringstream(state, integers(), 6);
}

// Doubles: the general layout with 6 and with 17 significant digits; the
// baseline std::to_chars writes the shortest text that reads back.
void BM_format_double_stream(benchmark::State& state) {
  put_stream(state, doubles(), state.range(0));
}
void BM_format_double_num_put(benchmark::State& state) {
  put_facet(state, doubles(), state.range(0));
}
void BM_format_double_to_chars(benchmark::State& state) {
  char text[64];
  std::size_t i = 0;
  for (auto _ : state) {
    const auto r = std::to_chars(text, text + sizeof text, doubles()[i++ % kValues],
                                 std::chars_format::general, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(r.ptr);
  }
}
void BM_format_double_ostringstream(benchmark::State& state) {
  put_ostringstream(state, doubles(), static_cast<int>(state.range(0)));
}

template <class V>
void get_facet(benchmark::State& state, const std::vector<std::string>& texts) {
  const auto& facet = zqtc::use_facet<zqtc::num_get<char>>(zqtc::locale());
  memory_buffer buffer;
  bench_stream stream;
  zqtc::ios_base::iostate error = 0;
  V value{};
  std::size_t i = 0;
  for (auto _ : state) {
    buffer.read_from(texts[i++ % kValues]);
    facet.get(zqtc::istreambuf_iterator<char>(&buffer), zqtc::istreambuf_iterator<char>(), stream,
              error, value);
    benchmark::DoNotOptimize(value);
  }
}

template <class V>
void get_stream(benchmark::State& state, const std::vector<std::string>& texts) {
  memory_buffer buffer;
  zqtc::istream in(&buffer);
  V value{};
  std::size_t i = 0;
  for (auto _ : state) {
    buffer.read_from(texts[i++ % kValues]);
    in.clear();
    in >> value;
    benchmark::DoNotOptimize(value);
  }
}

template <class V>
void get_from_chars(benchmark::State& state, const std::vector<std::string>& texts) {
  V value{};
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& t = texts[i++ % kValues];
    std::from_chars(t.data(), t.data() + t.size(), value);
    benchmark::DoNotOptimize(value);
  }
}

template <class V>
void get_istringstream(benchmark::State& state, const std::vector<std::string>& texts) {
  std::istringstream s;
  V value{};
  std::size_t i = 0;
  for (auto _ : state) {
    s.clear();
    s.str(texts[i++ % kValues]);
    s >> value;
    benchmark::DoNotOptimize(value);
  }
}

const std::vector<std::string>& integer_texts() {
  static const std::vector<std::string> texts = texts_of(integers());
  return texts;
}
const std::vector<std::string>& double_texts() {
  static const std::vector<std::string> texts = texts_of(doubles());
  return texts;
}

void BM_parse_int64_stream(benchmark::State& state) {
  get_stream<std::int64_t>(state, integer_texts());
}
void BM_parse_int64_num_get(benchmark::State& state) {
  get_facet<std::int64_t>(state, integer_texts());
}
void BM_parse_int64_from_chars(benchmark::State& state) {
  get_from_chars<std::int64_t>(state, integer_texts());
}
void BM_parse_int64_istringstream(benchmark::State& state) {
  get_istringstream<std::int64_t>(state, integer_texts());
}
void BM_parse_double_stream(benchmark::State& state) { get_stream<double>(state, double_texts()); }
void BM_parse_double_num_get(benchmark::State& state) { get_facet<double>(state, double_texts()); }
void BM_parse_double_from_chars(benchmark::State& state) {
  get_from_chars<double>(state, double_texts());
}
void BM_parse_double_istringstream(benchmark::State& state) {
  get_istringstream<double>(state, double_texts());
}

}  // namespace

BENCHMARK(BM_format_int64_stream);
BENCHMARK(BM_format_int64_num_put);
BENCHMARK(BM_format_int64_to_chars);
BENCHMARK(BM_format_int64_ostringstream);
BENCHMARK(BM_format_double_stream)->Arg(6)->Arg(17);
BENCHMARK(BM_format_double_num_put)->Arg(6)->Arg(17);
BENCHMARK(BM_format_double_to_chars)->Arg(6)->Arg(17);
BENCHMARK(BM_format_double_ostringstream)->Arg(6)->Arg(17);
BENCHMARK(BM_parse_int64_stream);
BENCHMARK(BM_parse_int64_num_get);
BENCHMARK(BM_parse_int64_from_chars);
BENCHMARK(BM_parse_int64_istringstream);
BENCHMARK(BM_parse_double_stream);
BENCHMARK(BM_parse_double_num_get);
BENCHMARK(BM_parse_double_from_chars);
BENCHMARK(BM_parse_double_istringstream);
