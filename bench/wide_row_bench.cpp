// Reading every column of one row of 10 to 65,535 INTEGER columns through
// the row data cursor of a copied chunk: setRow on the row, then
// getColumnData of each column in turn, reported per column; beside it, in
// the same run, the step over the same fields alone (rowFieldsLength, each
// field's length by its type code). A read that found each field by
// stepping from an earlier one would grow with the columns; the cursor's
// cost per column stays flat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <new>
#include <vector>

#include "interfaces/orvex/impl/protocol/heap_result_set_part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/resultset/column_field_length.h"
#include "interfaces/orvex/impl/resultset/row_data_cursor.h"
#include "zqt/base/allocator.h"

namespace {

namespace P = Communication::Protocol;

// One chunk of one row of `columns` INT fields, copied as a fetch copies it.
struct WideRow {
  explicit WideRow(std::int32_t columns)
      : types(static_cast<std::size_t>(columns), 3),
        buffer(bytesOf(columns).size(), bytesOf(columns), 1) {
    buffer.bytes[0] = P::partKindCode(P::PartKind::RESULTSET);
    if (!heap.assign(1, buffer.part(), 8, zqtc::allocator::get_default(), types.data(),
                     types.data() + types.size())) {
      throw std::bad_alloc();
    }
  }
  static P::testing::Bytes bytesOf(std::int32_t columns) {
    P::testing::Bytes row;
    for (std::int32_t c = 0; c < columns; ++c) {
      const P::testing::Bytes field = P::testing::intField(c);
      row.insert(row.end(), field.begin(), field.end());
    }
    return row;
  }
  std::vector<std::int32_t> types;
  P::testing::PartBuffer buffer;
  ORVEX::HeapResultSetPart heap;
};

void perColumn(benchmark::State& state) {
  state.counters["ns_per_column"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WideRow_ReadEveryColumn(benchmark::State& state) {
  const auto columns = static_cast<std::int32_t>(state.range(0));
  WideRow row(columns);
  std::uint64_t sum = 0;
  for (auto _ : state) {
    ORVEX::RowDataCursor cursor(row.heap);
    bool error = false;
    if (!cursor.setRow(0, error)) state.SkipWithError("the row is not whole");
    for (std::int32_t c = 1; c <= columns; ++c) {
      std::uint64_t length = 0;
      const std::uint8_t* field = cursor.getColumnData(c, error, &length);
      sum += field != nullptr ? field[1] + length : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  perColumn(state);
}
BENCHMARK(BM_WideRow_ReadEveryColumn)->Arg(10)->Arg(100)->Arg(1000)->Arg(8192)->Arg(65535);

void BM_WideRow_StepOverTheFields_baseline(benchmark::State& state) {
  const auto columns = static_cast<std::int32_t>(state.range(0));
  const P::testing::Bytes bytes = WideRow::bytesOf(columns);
  const std::vector<std::int32_t> types(static_cast<std::size_t>(columns), 3);
  for (auto _ : state) {
    std::uint64_t length = 0;
    const bool whole = ORVEX::rowFieldsLength(types.data(), columns, bytes.data(), bytes.size(),
                                              length, nullptr, 0);
    benchmark::DoNotOptimize(whole);
    benchmark::DoNotOptimize(length);
  }
  perColumn(state);
}
BENCHMARK(BM_WideRow_StepOverTheFields_baseline)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(8192)
    ->Arg(65535);

}  // namespace
