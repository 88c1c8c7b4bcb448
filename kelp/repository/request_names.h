// The getName of a request class: a name made on first use that lives for
// the whole run.
#pragma once

#include "zqt/base/string.h"

#define KELP_REQUEST_NAME(Class, Name)         \
  const zqtc::string& Class::getName() const { \
    static const zqtc::string aName(Name);     \
    return aName;                              \
  }
