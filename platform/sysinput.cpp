#include "platform/sysinput.h"

void KeyPressHandler(ButtonType, SysButtonState, unsigned int) {}
