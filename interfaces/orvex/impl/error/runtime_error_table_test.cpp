// The runtime error table as data, checked against the expected rows
// (runtime_error_rows.inc), and every row formatted through the error
// object against snprintf.
#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/error_codes/runtime_error_format.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

using RuntimeErrorFormat::Slot;

struct ExpectedRow {
  std::int32_t index;
  std::int32_t sqlCode;
  std::string sqlState;
  std::string format;
};

// A C string literal's contents with its escapes resolved (only \n, \" and
// \\ occur).
std::string unescape(const std::string& quoted) {
  std::string out;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 1 < quoted.size()) {
      const char c = quoted[++i];
      out += c == 'n' ? '\n' : c;
    } else {
      out += quoted[i];
    }
  }
  return out;
}

std::string trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// "| index | code | state | "format" |" lines.
std::vector<ExpectedRow> expectedRows() {
  static const char* const text =
#include "interfaces/orvex/impl/error_codes/runtime_error_rows.inc"
      ;
  std::vector<ExpectedRow> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    // The format is the last cell; it holds no "|".
    const std::size_t c1 = line.find('|', 1);
    const std::size_t c2 = line.find('|', c1 + 1);
    const std::size_t c3 = line.find('|', c2 + 1);
    const std::string quoted = trim(line.substr(c3 + 1, line.rfind('|') - c3 - 1));
    rows.push_back({std::stoi(line.substr(1, c1 - 1)), std::stoi(line.substr(c1 + 1, c2 - c1 - 1)),
                    trim(line.substr(c2 + 1, c3 - c2 - 1)),
                    unescape(quoted.substr(1, quoted.size() - 2))});
  }
  return rows;
}

TEST(RuntimeErrorTable, EveryRowIsTheListedOne) {
  const std::vector<ExpectedRow> listed = expectedRows();
  ASSERT_EQ(listed.size(), 214u);
  ASSERT_EQ(RUNTIME_ERROR_ROWS, listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const RuntimeErrorRow& row = RUNTIME_ERROR_TABLE[i];
    const ExpectedRow& d = listed[i];
    EXPECT_EQ(row.index, d.index) << "row " << i;
    EXPECT_EQ(row.sqlCode, d.sqlCode) << "index " << d.index;
    EXPECT_EQ(row.sqlState, d.sqlState) << "index " << d.index;
    EXPECT_EQ(row.format, d.format) << "index " << d.index;
  }
}

TEST(RuntimeErrorTable, IndicesStatesAndTheUnknownRow) {
  const std::set<std::int32_t> unused = {111, 127, 137, 164, 182, 183};
  std::size_t withState = 0;
  std::int32_t expected = 0;
  for (const RuntimeErrorRow& row : RUNTIME_ERROR_TABLE) {
    while (unused.count(expected) != 0) ++expected;
    EXPECT_EQ(row.index, expected);
    ++expected;
    EXPECT_EQ(&findRuntimeError(row.index), &row);
    const std::string state = row.sqlState;
    EXPECT_TRUE(state.empty() || state.size() == 5) << row.index;
    withState += state.empty() ? 0 : 1;
  }
  EXPECT_EQ(expected, 220);
  EXPECT_EQ(withState, 49u);

  EXPECT_STREQ(RUNTIME_ERROR_TABLE[0].format, "Unknown error");
  EXPECT_EQ(RUNTIME_ERROR_TABLE[0].sqlCode, -10899);
  for (std::int32_t index : {111, 127, 137, 164, 182, 183, 220, 1000, -1, INT32_MIN}) {
    EXPECT_EQ(&findRuntimeError(index), &RUNTIME_ERROR_TABLE[0]) << index;
  }
}

// Every row's format holds only directives the checked formatter knows, so
// some argument list fits each of them.
constexpr bool everyFormatParses() {
  for (const RuntimeErrorRow& row : RUNTIME_ERROR_TABLE) {
    if (!RuntimeErrorFormat::slotsOf(row.format).valid) return false;
  }
  return true;
}
static_assert(everyFormatParses());

// ---- Every row formatted with generated arguments ----

constexpr int INTEGERS[] = {42, 3, -7, 0, 2147483647, -2147483647 - 1, 12345, 9};
constexpr const char* TEXTS[] = {"alpha", "", "SELECT * FROM T", "x:y", "100%", "beta gamma"};

template <class T>
T argumentValue(std::size_t k) {
  if constexpr (std::is_same_v<T, int>) {
    return INTEGERS[k % std::size(INTEGERS)];
  } else {
    return TEXTS[k % std::size(TEXTS)];
  }
}

template <std::size_t Row>
struct RowArguments {
  static constexpr RuntimeErrorFormat::Slots slots =
      RuntimeErrorFormat::slotsOf(RUNTIME_ERROR_TABLE[Row].format);
  template <std::size_t K>
  using Type = std::conditional_t<slots.slot[K] == Slot::Integer, int, const char*>;

  template <std::size_t... K>
  static auto make(std::index_sequence<K...>) {
    return std::tuple<Type<K>...>{argumentValue<Type<K>>(K + Row)...};
  }
  static auto make() { return make(std::make_index_sequence<slots.count>{}); }
};

// One argument as the reference formatter takes it.
struct Value {
  bool isText;
  int integer;
  const char* text;
};

// `format` filled by the C library's snprintf, one directive at a time.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string printfReference(const std::string& format, const std::vector<Value>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    std::size_t j = i + 1;
    while (format[j] != 'd' && format[j] != 's' && format[j] != '%') ++j;
    const std::string directive = format.substr(i, j - i + 1);
    i = j;
    if (format[j] == '%') {
      out += '%';
      continue;
    }
    char piece[4096];
    const Value& v = values[next];
    if (directive.find('*') != std::string::npos) {
      const Value& w = values[next + 1];
      next += 2;
      std::snprintf(piece, sizeof piece, directive.c_str(), v.integer, w.text);
    } else if (v.isText) {
      ++next;
      std::snprintf(piece, sizeof piece, directive.c_str(), v.text);
    } else {
      ++next;
      std::snprintf(piece, sizeof piece, directive.c_str(), v.integer);
    }
    out += piece;
  }
  return out;
}
#pragma GCC diagnostic pop

template <std::size_t Row>
void checkRow(const ExpectedRow& listed, zqtc::allocator& a) {
  const auto args = RowArguments<Row>::make();
  Error error(a);
  std::apply(
      [&error](auto... values) {
        error.addRuntimeError(static_cast<RuntimeError>(RUNTIME_ERROR_TABLE[Row].index), values...);
      },
      args);

  std::vector<Value> values;
  std::apply(
      [&values](auto... v) {
        (values.push_back([](auto x) {
          if constexpr (std::is_same_v<decltype(x), int>) {
            return Value{false, x, nullptr};
          } else {
            return Value{true, 0, x};
          }
        }(v)),
         ...);
      },
      args);

  const std::string expected = printfReference(listed.format, values);
  EXPECT_EQ(std::string(error.getErrorText(0), error.getErrorTextLength(0)), expected)
      << "index " << listed.index;
  EXPECT_EQ(error.getErrorCode(0), listed.sqlCode) << "index " << listed.index;
  EXPECT_STREQ(error.getSQLState(0), listed.sqlState.c_str()) << "index " << listed.index;
  EXPECT_EQ(error.getErrorLevel(0), 1);
  EXPECT_EQ(error.getErrorPosition(0), 1);
}

template <std::size_t... Row>
void checkRows(const std::vector<ExpectedRow>& listed, zqtc::allocator& a,
               std::index_sequence<Row...>) {
  (checkRow<Row>(listed[Row], a), ...);
}

TEST(RuntimeErrorTable, EveryRowFormatsLikePrintf) {
  const std::vector<ExpectedRow> listed = expectedRows();
  ASSERT_EQ(listed.size(), RUNTIME_ERROR_ROWS);
  checkRows(listed, zqtc::allocator::get_default(), std::make_index_sequence<RUNTIME_ERROR_ROWS>{});
}

}  // namespace
}  // namespace ORVEX
