#include "core/initlist/appseam.h"

namespace {
AppRubricSource s_rubricSource = nullptr;
AppLocTextSource s_locTextSource = nullptr;
}  // namespace

void AppSetRubricSource(AppRubricSource source) { s_rubricSource = source; }

int32_t AppGetGameRubric() { return s_rubricSource != nullptr ? s_rubricSource() : 0; }

void AppSetLocTextSource(AppLocTextSource source) { s_locTextSource = source; }

std::wstring AppGetLocText(int32_t id) { return s_locTextSource != nullptr ? s_locTextSource(id) : std::wstring(); }

std::wstring AppString2LocString(const char* text) {
  std::wstring wide;
  if (text == nullptr) return wide;
  for (; *text != '\0'; ++text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*text)));
  return wide;
}
