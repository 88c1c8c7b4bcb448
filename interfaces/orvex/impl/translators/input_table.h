// The table of typed input operations of a translator family, by host
// type, built from the operations the family declares: INPUT_TABLE<F>
// holds, for each host type, a call of F's operation of exactly that host
// value's signature (translateInput of the host's C type, translateUTF8Input
// and the other text inputs, the sized, fixed, LOB and stream inputs), and
// null where F has none, so that the entry point refuses the host type.
// A family's constructor hands its table to setInputOperations; a family
// derived from another builds its own, with its own operations in place
// of those it replaces.
//
// Only the operations F can name publicly count: an operation must be a
// public member of F or of a base between it and Translator.
//
// What compilers take as a constant expression here differs with their
// flags, so the sources that include this file are
// compiled under every preset (scripts/check-presets).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion::InputTables {

// A host value of C type T at `data` (a zero value for null data).
template <class T>
T valueOf(const void* data) noexcept {
  static_assert(std::is_trivially_copyable_v<T>);
  T value{};
  if (data != nullptr) std::memcpy(&value, data, sizeof value);
  return value;
}

inline LOBVariable* lobOf(const HostInput& in) noexcept {
  return const_cast<LOBVariable*>(static_cast<const LOBVariable*>(in.data));
}

using Retcode = ORVEX_Retcode;

// The operation signatures, by the host value they take.
template <class T>
struct ValueInput {
  template <class F>
  using of = Retcode (F::*)(ParametersPart&, const TranslatorItem&, const T&);
};
template <class F>
using NumericInput = Retcode (F::*)(ParametersPart&, const TranslatorItem&, const OdbcNumeric&,
                                    std::int32_t);
template <class F>
using SizedInput = Retcode (F::*)(ParametersPart&, const TranslatorItem&, const void*,
                                  const std::int64_t*, std::int64_t);
template <class F>
using AsciiInput = Retcode (F::*)(ParametersPart&, const TranslatorItem&, const void*,
                                  const std::int64_t*, std::int64_t, bool, bool);
template <class F>
using TextInput = Retcode (F::*)(ParametersPart&, const TranslatorItem&, const void*,
                                 const std::int64_t*, std::int64_t, bool);
template <class F>
using FixedInput = Retcode (F::*)(ParametersPart&, const TranslatorItem&, const void*);
template <class F>
using LOBInput = Retcode (F::*)(ParametersPart&, const TranslatorItem&, LOBVariable*,
                                std::int64_t*, std::int64_t);
template <class F>
using StreamInput = Retcode (F::*)(ParametersPart&, const TranslatorItem&, BRISCStreamDescriptor*);

// The same signature as a member of Translator itself.
template <class Signature>
struct TranslatorMember;
template <class F, class... Args>
struct TranslatorMember<Retcode (F::*)(Args...)> {
  using type = Retcode (Translator::*)(Args...);
};

// Takes a pointer of exactly type P; never called, only named in
// requirements.
template <class P>
void takes(P) noexcept;

// ORVEX_INPUT_ROW(hostType, Signature, name, args...): the row of
// `hostType` calls F::name of Signature<F> with `args` (of `p`, `i` and
// the host input `in`), when F has it. The entry points of Translator
// itself bear the same names and signatures; they lead back to this table,
// so a row is filled only where F's operation is not one of them. Which
// class declares the operation F's lookup finds is told by types alone:
// only a member of Translator converts without a cast to a pointer to a
// member of Translator (comparing the pointers instead is no constant
// expression to GCC when it checks member pointers for null).
#define ORVEX_INPUT_ROW(hostType, Signature, name, ...)                                       \
  if constexpr (requires { static_cast<Signature>(&F::name); }) {                           \
    if constexpr (!requires { takes<typename TranslatorMember<Signature>::type>(&F::name); }) { \
      table[static_cast<std::size_t>(hostType)] = [](Translator& t, ParametersPart& p,        \
                                                     const TranslatorItem& i,                 \
                                                     const HostInput& in) -> Retcode {        \
        static_cast<void>(in);                                                                \
        constexpr Signature op = static_cast<Signature>(&F::name);                            \
        return (static_cast<F&>(t).*op)(p, i, __VA_ARGS__);                                   \
      };                                                                                      \
    }                                                                                         \
  }

template <class F>
constexpr InputTable build() noexcept {
  InputTable table{};
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_UINT1, ValueInput<std::uint8_t>::of<F>, translateInput,
                  valueOf<std::uint8_t>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_INT1, ValueInput<std::int8_t>::of<F>, translateInput,
                  valueOf<std::int8_t>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_UINT2, ValueInput<std::uint16_t>::of<F>, translateInput,
                  valueOf<std::uint16_t>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_INT2, ValueInput<std::int16_t>::of<F>, translateInput,
                  valueOf<std::int16_t>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_UINT4, ValueInput<std::uint32_t>::of<F>, translateInput,
                  valueOf<std::uint32_t>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_INT4, ValueInput<std::int32_t>::of<F>, translateInput,
                  valueOf<std::int32_t>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_UINT8, ValueInput<std::uint64_t>::of<F>, translateInput,
                  valueOf<std::uint64_t>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_INT8, ValueInput<std::int64_t>::of<F>, translateInput,
                  valueOf<std::int64_t>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_DOUBLE, ValueInput<double>::of<F>, translateInput,
                  valueOf<double>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_FLOAT, ValueInput<float>::of<F>, translateInput,
                  valueOf<float>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_GUID, ValueInput<GuidValue>::of<F>, translateInput,
                  valueOf<GuidValue>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_NUMERIC, NumericInput<F>, translateInput,
                  valueOf<OdbcNumeric>(in.data), in.numericScale)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_DATE, ValueInput<OdbcDate>::of<F>, translateInput,
                  valueOf<OdbcDate>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_TIME, ValueInput<OdbcTime>::of<F>, translateInput,
                  valueOf<OdbcTime>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_TIMESTAMP, ValueInput<OdbcTimestamp>::of<F>, translateInput,
                  valueOf<OdbcTimestamp>(in.data))
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_BINARY, SizedInput<F>, translateBinaryInput, in.data,
                  in.indicator, in.length)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_DECIMAL, SizedInput<F>, translateDecimalInput, in.data,
                  in.indicator, in.length)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_DECFLOAT_IBM, SizedInput<F>, translateIBMDecFloatInput, in.data,
                  in.indicator, in.length)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_DECFLOAT_INTEL, SizedInput<F>, translateIntelDecFloatInput,
                  in.data, in.indicator, in.length)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_PACKED_8_3, FixedInput<F>, translateOrbisPacked_8_3_Input,
                  in.data)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_PACKED_15_3, FixedInput<F>, translateOrbisPacked_15_3_Input,
                  in.data)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_ORBISTIMESTAMP, FixedInput<F>, translateOrbisTimestampInput,
                  in.data)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_ASCII, AsciiInput<F>, translateAsciiInput, in.data,
                  in.indicator, in.length, in.terminate, false)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_ASCII_7BIT, AsciiInput<F>, translateAsciiInput, in.data,
                  in.indicator, in.length, in.terminate, true)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_UTF8, TextInput<F>, translateUTF8Input, in.data, in.indicator,
                  in.length, in.terminate)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_UCS2_BE, TextInput<F>, translateUCS2BEInput, in.data,
                  in.indicator, in.length, in.terminate)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_UCS2_LE, TextInput<F>, translateUCS2LEInput, in.data,
                  in.indicator, in.length, in.terminate)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_CESU8, TextInput<F>, translateCESU8Input, in.data, in.indicator,
                  in.length, in.terminate)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_UCS4_BE, TextInput<F>, translateUCS4BEInput, in.data,
                  in.indicator, in.length, in.terminate)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_UCS4_LE, TextInput<F>, translateUCS4LEInput, in.data,
                  in.indicator, in.length, in.terminate)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_BLOB, LOBInput<F>, translateBinaryLOBInput, lobOf(in),
                  in.indicator, in.row)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_ASCII_CLOB, LOBInput<F>, translateAsciiLOBInput, lobOf(in),
                  in.indicator, in.row)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_UTF8_CLOB, LOBInput<F>, translateUTF8LOBInput, lobOf(in),
                  in.indicator, in.row)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_UCS2_BE_CLOB, LOBInput<F>, translateUCS2BELOBInput, lobOf(in),
                  in.indicator, in.row)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_UCS2_LE_CLOB, LOBInput<F>, translateUCS2LELOBInput, lobOf(in),
                  in.indicator, in.row)
  ORVEX_INPUT_ROW(HOSTTYPE_CESU8_LOB, LOBInput<F>, translateCESU8LOBInput, lobOf(in),
                  in.indicator, in.row)
  ORVEX_INPUT_ROW(HOSTTYPE_UTF16_BE_LOB, LOBInput<F>, translateUTF16BELOBInput, lobOf(in),
                  in.indicator, in.row)
  ORVEX_INPUT_ROW(HOSTTYPE_UTF16_LE_LOB, LOBInput<F>, translateUTF16LELOBInput, lobOf(in),
                  in.indicator, in.row)
  ORVEX_INPUT_ROW(ORVEX_HOSTTYPE_BRISC_STREAM, StreamInput<F>, translateBRISCStreamInput,
                  const_cast<BRISCStreamDescriptor*>(
                      static_cast<const BRISCStreamDescriptor*>(in.data)))
  return table;
}
#undef ORVEX_INPUT_ROW

}  // namespace ORVEX::Conversion::InputTables

namespace ORVEX::Conversion {

// The input operations of family F by host type.
template <class F>
inline constexpr InputTable INPUT_TABLE = InputTables::build<F>();

}  // namespace ORVEX::Conversion
