#include "foundation/windows/dialogowner.h"

#include "forms/framework/application.h"
#include "forms/standardcontrols/dialogs.h"

std::vector<HWND>& DialogOwnerStack()
{
    static std::vector<HWND> stack;
    return stack;
}

HWND GetDialogOwnerWindow()
{
    if (!DialogOwnerStack().empty())
        return DialogOwnerStack().back();
    return forms::Application().Handle();
}

void InstallDialogOwnerHook()
{
    forms::SetDialogOwnerHook(&GetDialogOwnerWindow);
}
