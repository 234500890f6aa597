/*
 * Shows no dialogs: the calls return at once, Complex with 0.
 */
#include "platform/platimpl.h"

void SysDialogImpl::Simple(const char*, const char*) {}
int SysDialogImpl::Complex(int, const char*, uint32_t) { return 0; }
void SysDialogImpl::FatalErrorWait(int, const char*, bool) {}
