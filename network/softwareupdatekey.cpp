// The public key that downloaded update-information files must be signed for (a CryptoAPI
// PUBLICKEYBLOB). The build makes the table from the key pair that signs the update information.
#include "network/nexorasoftwareupdaterctrl.h"

namespace {

const unsigned char UpdateKey[] = {
#include "softwareupdatekey.inc"
};

} // namespace

std::string_view SoftwareUpdatePublicKey()
{
    return {reinterpret_cast<const char*>(UpdateKey), sizeof(UpdateKey)};
}
