// The tip shown after conflicts, from "Call:" to its last line feed: how
// to resolve them, push over them or overwrite them with the repository's
// versions.
#pragma once

namespace checkout {

extern const char* const conflictTip;

}  // namespace checkout
