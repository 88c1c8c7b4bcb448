#include "tools/userstore/tool/usage_text.h"

#include "zqt/base/ostream.h"

namespace {

// clang-format off
constexpr const char* kUsage[] = {
    "Usage: wyduserstore [options] command [arguments] ",
    "",
    "Options:",
    "  -u <USER>       perform operation for other operating system user",
    "  -v              verbose mode, print operations done",
    "  -i              interactive mode, ask for missing values",
    "  -h              this help message",
    "  -H <HOST>       assume host name <HOST>",
    "                  (not on this system: set WYD_USE_IDENT=<HOST> in the environment instead)",
    "Commands (the command name is case insensitive):",
    "  Help",
    "        Print help message.",
    "  Set <KEY> <ENV>[@<DATABASE>] <USERNAME> <PASSWORD>",
    "        Add or update a profile entry.",
    "        <KEY>       entry key name",
    "        <ENV>       database location (host:port)",
    "        <USERNAME>  user name",
    "        <PASSWORD>  password",
    "                    (leave it out and give -i to be asked for it: it then stays off the command line)",
    "        <DATABASE>  database name in Tenvo environment",
    "  AddFromDir <DIR>",
    "        Add entries from a store in <DIR> without overwriting existing keys.",
    "        <DIR>       store directory from which entries to be read",
    "  Delete <KEY>",
    "        Delete entry with key <KEY>.",
    "  List [<KEY> ...]",
    "        List entries of store. The passwords are not shown.",
    "  ListFromDir <DIR>",
    "        List entries from a store in <DIR>.",
    "        <DIR>       store directory from which entries to be read",
    "  ChangeKey",
    "        Generate new encryption key and encrypt passwords again.",
};
// clang-format on

}  // namespace

void printUsage(zqtc::ostream& out) {
  for (const char* line : kUsage) out << line << "\n";
  out.flush();
}
