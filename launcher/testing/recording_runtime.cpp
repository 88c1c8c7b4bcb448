// The installer runtime of the launcher tests: its entry point records what
// it was called with into the file that RECORDING_RUNTIME_FILE names in the
// environment it is handed, and returns the number RECORDING_RUNTIME_RESULT
// names there (0 without it). The record is NUL-separated fields: the
// argument count, "1" when the vector ends in a null pointer there, each
// argument, then each environment entry. Built with
// RECORDING_RUNTIME_WITHOUT_ENTRY, the library has no entry point.
#ifdef RECORDING_RUNTIME_WITHOUT_ENTRY
extern "C" __attribute__((visibility("default"))) int recording_runtime_without_entry() {
  return 0;
}
#else
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* valueOf(char** environment, const char* name) {
  const std::size_t length = std::strlen(name);
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
      return *entry + length + 1;
    }
  }
  return nullptr;
}

void field(std::FILE* file, const char* text) {
  std::fputs(text, file);
  std::fputc('\0', file);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int varurizez_main(int argc, char** argv,
                                                                     char** environment) {
  const char* recordPath = valueOf(environment, "RECORDING_RUNTIME_FILE");
  if (recordPath != nullptr) {
    std::FILE* file = std::fopen(recordPath, "wb");
    if (file == nullptr) return 99;
    char count[16];
    std::snprintf(count, sizeof count, "%d", argc);
    field(file, count);
    field(file, argv[argc] == nullptr ? "1" : "0");
    for (int i = 0; i < argc; ++i) field(file, argv[i]);
    for (char** entry = environment; *entry != nullptr; ++entry) field(file, *entry);
    std::fclose(file);
  }
  const char* result = valueOf(environment, "RECORDING_RUNTIME_RESULT");
  return result != nullptr ? std::atoi(result) : 0;
}
#endif
