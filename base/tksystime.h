#pragma once
// The calendar time in the record shape that the log file names and statistics read. Tests may
// replace its source.

#include <cstdint>

/// A local date and time; every field is an unsigned 16-bit number.
struct SYSTEMTIME {
  uint16_t wYear;          ///< four digits
  uint16_t wMonth;         ///< 1 to 12
  uint16_t wDayOfWeek;     ///< 1 Sunday to 7 Saturday
  uint16_t wDay;           ///< day of the month, 1 to 31
  uint16_t wHour;          ///< 0 to 23
  uint16_t wMinute;        ///< 0 to 59
  uint16_t wSecond;        ///< 0 to 60 (a leap second as the system gives it)
  uint16_t wMilliseconds;  ///< always 0
};

/// Fills the record with the current local time; a null record does nothing.
void GetSystemTime(SYSTEMTIME* record);

/// A source of the calendar time: fills the record (never null).
using TKSystemTimeSource = void (*)(SYSTEMTIME* record);
/// Replaces the source of GetSystemTime (null restores the system clock); returns the previous one.
TKSystemTimeSource tkSetSystemTimeSource(TKSystemTimeSource source);
