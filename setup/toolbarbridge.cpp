// The process-wide bridge to the toolbar library.
#include "setup/toolbarbridge.h"

void FreeToolbarBridge()
{
}
