// Environment and local time of the system layer.
#include <cstdio>

#include "basisclient/environment.h"
#include "kelp/base/sys.h"
#include "platform/calendar_time.h"
#include "platform/environment_variables.h"

namespace sys {

zqtc::string getEnv(const char* theName) {
  const char* aValue = Basis::getenv(theName);
  return zqtc::string(aValue == nullptr ? "" : aValue);
}

void removeEnv(const char* theName) { platform::remove_environment_variable(theName); }

void getCurrentTimeText(zqtc::string& theText) {
  static const char* const aDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const aMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const platform::calendar_time aNow = platform::local_time_now();
  char aText[64];
  std::snprintf(aText, sizeof aText, "%s %s %02u %02u:%02u:%02u %04u\n",
                aDays[aNow.day_of_week % 7], aMonths[(aNow.month + 11) % 12],
                static_cast<unsigned>(aNow.day), static_cast<unsigned>(aNow.hour),
                static_cast<unsigned>(aNow.minute), static_cast<unsigned>(aNow.second),
                static_cast<unsigned>(aNow.year));
  theText = aText;
}

}  // namespace sys
