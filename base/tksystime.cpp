/*
 * Supplies the local calendar time, from an installed source when there is one and otherwise from
 * the system clock in whole seconds. The null test comes first, so a source is handed only a real
 * record.
 */
#include "base/tksystime.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<TKSystemTimeSource> s_systemTimeSource{nullptr};

}  // namespace

TKSystemTimeSource tkSetSystemTimeSource(TKSystemTimeSource source) { return s_systemTimeSource.exchange(source); }

void GetSystemTime(SYSTEMTIME* record) {
  if (!record) return;
  if (TKSystemTimeSource source = s_systemTimeSource.load(std::memory_order_relaxed)) {
    source(record);
    return;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) {
    *record = SYSTEMTIME{};
    return;
  }
  // struct tm counts years from 1900 and months and weekdays from 0: 124, 0 and 0 become 2024, 1
  // and 1.
  record->wYear = static_cast<uint16_t>(local.tm_year + 1900);
  record->wMonth = static_cast<uint16_t>(local.tm_mon + 1);
  record->wDayOfWeek = static_cast<uint16_t>(local.tm_wday + 1);
  record->wDay = static_cast<uint16_t>(local.tm_mday);
  record->wHour = static_cast<uint16_t>(local.tm_hour);
  record->wMinute = static_cast<uint16_t>(local.tm_min);
  record->wSecond = static_cast<uint16_t>(local.tm_sec);
  record->wMilliseconds = 0;
}
