// wydkeystore's usage text, printed for -h, Help, a missing command word
// and after an error in the command line.
#pragma once

void printKeyStoreUsage();
