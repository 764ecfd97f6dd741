// Shared pieces of the error-reporting tests: a product of fixed identity, a scratch folder, the
// process-end hook, and a script of steps that drives dialogs while their modal loops run.
#pragma once

#include "forms/framework/application.h"
#include "forms/drawing/screen.h"
#include "network/errors/errormanager.h"
#include "network/errors/errorreport.h"
#include "tests/forms/dialog_seam.h"
#include "tests/forms/formscript.h"
#include "tests/support.h"


class TFixedProductInformation : public TProductInformation {
public:
    TFixedProductInformation() { Fill(); }

protected:
    void GetProductIdentity(std::string& name, std::string& version, std::string& language) override
    {
        name = "Nexora";
        version = "NXD 4.1.0 ENU";
        language = "ENU";
    }
    void GetProductDetails(std::string& displayVersion, std::string& edition,
                           std::string& internalName, std::string& build) override
    {
        displayVersion = "4.1.0";
        edition = "NXD";
        internalName = "NexoraInstaller";
        build = "2510";
    }
};

inline std::string MakeScratchFolder(const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + name + "." + std::to_string(GetCurrentProcessId()) + "\\";
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// The error dialogs are driven like any other form.
using TDialogScript = TFormScript;
