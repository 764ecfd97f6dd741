// The update-information check of a program built with another update key (OtherUpdate.key in
// this folder, through the build setting that names a deployment's key):
//   updatekeychild <file>: exit 0 when the file's signature verifies with the program's key and
//   its catalogue reads, 1 when it is refused, 2 on a fault.
#include "network/nexorasoftwareupdaterctrl.h"
#include "network/updater/updateinformationfile.h"
#include "runtime/streams/streams.h"

#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    CoInitialize(nullptr);
    int code = 2;
    try {
        TSoftwareComponentList list(true);
        TRSAUpdateInformationFile file(
            argv[1], rt::fmOpenRead | rt::fmShareDenyNone,
            [](TRSAUpdateInformationFile&, rt::TStream& key) {
                const std::string_view blob = SoftwareUpdatePublicKey();
                key.WriteBuffer(blob.data(), static_cast<int32_t>(blob.size()));
            },
            "enu");
        file.Load(list);
        code = file.Accepted() && list.Count() > 0 ? 0 : 1;
    } catch (...) {
        code = 2;
    }
    CoUninitialize();
    return code;
}
