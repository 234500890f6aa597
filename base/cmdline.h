#pragma once
// The program's command line: a flat bag of switches (-name) and name-value pairs
// (-name value), asked for by name from any part of the program.
//
// Names compare without regard to ASCII case and may be given with or without their minus
// sign. A value is the next argument when it does not begin with a minus sign (so a value is
// never negative). The first occurrence of a repeated option counts. Values are read with the
// C locale's rules; malformed or out-of-range values read as absent, never as a fault.

#include <cstddef>
#include <string>

class CmdLine {
 public:
  /// Keeps a copy of the argument vector, so the caller's array may go away; element 0, the
  /// program path, is never an option. Returns true.
  static bool Setup(int argc, const char* const* argv);

  /// Whether the option is present; a null or empty name never is.
  static bool Exist(const char* name);

  /// Copies the option's value into buffer (size >= 1; at most size - 1 characters, always
  /// terminated); false with an empty buffer when the option has no value.
  static bool Get(const char* name, char* buffer, std::size_t size);
  /// Sets value to the option's value; false with an empty value when there is none.
  static bool Get(const char* name, std::string& value);
  /// Reads the value as an int ("%i": decimal, 0 octal, 0x hexadecimal); false, value
  /// unchanged, when there is no value, it is not a number or it is out of the int range.
  static bool Get(const char* name, int& value);
  /// Reads the value as a float ("%f"); false, value unchanged, when it is not a number.
  static bool Get(const char* name, float& value);
  /// Reads the value's first word: "true"/"false" in any case, or a number (non-zero is true);
  /// false, value unchanged, otherwise (also for an option without a value).
  static bool Get(const char* name, bool& value);

  /// Appends each argument after the program path, each followed by a blank, to the text in
  /// buffer (size bytes), stopping before the first that no longer fits.
  static void GetEntireString(char* buffer, std::size_t size);

 private:
  /// Index of the option's first occurrence, 0 when absent.
  static int LocateArg(const char* name);
  /// The option's value, or null when it has none.
  static const char* Value(const char* name);
};
