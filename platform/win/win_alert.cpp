// Showing an alert on Windows: a system-modal message box with one OK
// button (which thread shows it is the shared alert logic).
#include "platform/win/win_internal.h"

int palsys_ShowAlertWindow(const char* header, const char* body)
{
    MessageBoxA(nullptr, body ? body : "", header ? header : "", MB_OK | MB_SYSTEMMODAL);
    return 0;
}
