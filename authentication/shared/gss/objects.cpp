#include "authentication/shared/gss/objects.h"

namespace Authentication::GSS {

Name::Name(zqtc::allocator& a) noexcept : zqtc::allocated_refcounted(a), characters_(a), type_(a) {}

Name::~Name() = default;

void Name::getNameString(zqtc::string& out) const { out.assign(characters_); }

void Name::getNameType(Oid& out) const { out = type_; }

Context::Context(zqtc::allocator& a, const Oid& mechanism, const NameHandle& target)
    : zqtc::allocated_refcounted(a), mechanism_(mechanism), target_(target) {}

}  // namespace Authentication::GSS
