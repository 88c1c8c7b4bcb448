// The common part of every exception class: its type index, its raise and
// its type tag.
//
//   class out_of_range
//       : public typed_exception<out_of_range, logic_error, exception_index::out_of_range> {
//    public:
//     out_of_range(const char* file, std::int32_t line, const char* message) noexcept;
//     explicit out_of_range(impl::empty_exception_t e) noexcept : typed_exception(e) {}
//   };
//
// typed_exception<Derived, Base, Index> derives from Base and makes Base's
// constructors available to Derived's constructors (Derived itself offers
// only the constructors it declares). raise throws a copy of the object as
// Derived, so handlers for Derived, Base and zqtc::exception all catch it;
// write_type_tag writes the tag of Index. Every class declares a constructor
// from impl::empty_exception_t for its factory (zqt/base/exception_registry.h).
#pragma once

#include <cstdint>

#include "zqt/base/exception.h"
#include "zqt/base/exception_registry.h"

namespace zqtc {

template <class Derived, class Base, std::uint16_t Index>
class typed_exception : public Base {
 public:
  static constexpr std::uint16_t type_index = Index;

  using Base::Base;

  [[noreturn]] void raise() const override {
    this->prepare_raise();
    throw static_cast<const Derived&>(*this);
  }
  void write_type_tag(ostream& out) const override { impl::write_type_tag(out, Index); }
};

}  // namespace zqtc
