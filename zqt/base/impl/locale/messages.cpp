// The message catalogue facets (zqt/base/messages.h).
#include "zqt/base/messages.h"

namespace zqtc {

template <class CharT>
messages<CharT>::~messages() = default;

template <class CharT>
messages_base::catalog messages<CharT>::do_open(const basic_string<char>&, const locale&) const {
  return -1;
}

template <class CharT>
auto messages<CharT>::do_get(catalog, std::int32_t, std::int32_t,
                             const string_type& default_text) const -> string_type {
  return default_text;
}

template <class CharT>
void messages<CharT>::do_close(catalog) const {}

template class messages<char>;
template class messages<char16_t>;

}  // namespace zqtc
