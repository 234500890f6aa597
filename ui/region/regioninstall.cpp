/*
 * Binds the region tree's functions to the application's call names, so callers reach them without
 * including the region headers. Rows whose signatures differ from the region function go through
 * small lambdas.
 */
#include "ui/region/regioninstall.h"

#include <string>

#include "app/appsystems.h"
#include "ui/region/region.h"

void regionInstall() {
  AppSystemInstall<bool()>(CallName::regStartup, regStartup);
  AppSystemInstall<bool()>(CallName::regShutdown, regShutdown);
  AppSystemInstall<void(float)>(CallName::regUpdate, regUpdate);
  AppSystemInstall<void(float)>(CallName::regDraw, regDraw);
  // The named call returns nothing, so the lambda drops the previous function that the setter
  // answers.
  AppSystemInstall<void(void (*)())>(CallName::regSetPredrawFunction, [](void (*function)()) { regSetPredrawFunction(function); });
  AppSystemInstall<void(void (*)())>(CallName::regSetPostdrawFunction, [](void (*function)()) { regSetPostdrawFunction(function); });
  AppSystemInstall<void(region*)>(CallName::regRemoveAllAccelaratorSequences, regRemoveAllAccelaratorSequences);
  AppSystemInstall<int(region*, KeyEvent, int, int, int, const int*, const std::string&)>(
      CallName::regAddAccSeqArray,
      [](region* reg, KeyEvent event, int bindId, int value, int count, const int* keys, const std::string& action) {
        // c_str() is never null, so an empty action arrives as an empty command, not a null one.
        return regAddAccSeqArray(reg, event, bindId, value, count, keys, action.c_str());
      });
  AppSystemInstall<void(unsigned int)>(CallName::Region_MouseEvent, Region::MouseEvent);
}
