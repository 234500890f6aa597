/*
 * Forwards rubric and text requests to the start-up lists' up-calls; only the widening of narrow
 * text is done here.
 */
#include "core/initlist/appseam.h"

#include "core/initlist/upcalls.h"

int32_t AppGetGameRubric() { return initListUpCalls().gameRubric(); }

std::wstring AppGetLocText(int32_t id) { return initListUpCalls().locText(id); }

std::wstring AppString2LocString(const char* text) {
  std::wstring wide;
  if (text == nullptr) return wide;
  // Going through unsigned char keeps byte 0xE9 as 0x00E9; a signed char would sign-extend.
  for (; *text != '\0'; ++text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*text)));
  return wide;
}
