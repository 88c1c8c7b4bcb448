#include "kelp/checkout/conflict_tip.h"

namespace checkout {

const char* const conflictTip =
    "Call:\n"
    "\t* \"kelp resolve --local|--base|--remote|--mergetool|-m\" for\n"
    "\t  (non-)interactive conflict resolution, or\n"
    "\t* \"kelp push --local|--base|--remote|--mergetool|-m\", or\n"
    "\t* \"kelp checkout --force|-f\" to overwrite your local changes.\n";

}  // namespace checkout
