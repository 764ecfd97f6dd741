#include "network/repository/qpxcryptomanager.h"

#include "foundation/files/filetools.h"
#include "network/repository/repositoryfiles.h"
#include "runtime/com/com.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <memory>
#include <vector>

namespace {

std::vector<BYTE> ReadWhole(rt::TStream& stream, bool fromStart)
{
    if (fromStart)
        stream.SetPosition(0);
    int64_t size = stream.Size() - stream.Position();
    std::vector<BYTE> bytes(static_cast<size_t>(std::max<int64_t>(size, 0)));
    if (!bytes.empty())
        stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

} // namespace

TQPXCryptoManager::TQPXCryptoManager()
{
    containerName_ = rt::AnsiToWide(rt::GUIDToString(rt::CreateGUID()));
    HCRYPTPROV removed = 0;
    CryptAcquireContextW(&removed, containerName_.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL,
                         CRYPT_DELETEKEYSET);
    CryptAcquireContextW(&provider_, containerName_.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL,
                         CRYPT_NEWKEYSET);
}

TQPXCryptoManager::~TQPXCryptoManager()
{
    if (provider_ != 0 && CryptReleaseContext(provider_, 0)) {
        HCRYPTPROV removed = 0;
        CryptAcquireContextW(&removed, containerName_.c_str(), nullptr, PROV_RSA_FULL,
                             CRYPT_DELETEKEYSET);
    }
}

bool TQPXCryptoManager::Verify(rt::TStream& data, rt::TStream& signature, rt::TStream& key)
{
    if (provider_ == 0)
        return false;
    try {
        std::vector<BYTE> keyBlob = ReadWhole(key, true);
        std::vector<BYTE> signatureBytes = ReadWhole(signature, true);
        std::vector<BYTE> dataBytes = ReadWhole(data, false);
        HCRYPTKEY publicKey = 0;
        if (!CryptImportKey(provider_, keyBlob.data(), static_cast<DWORD>(keyBlob.size()), 0, 0,
                            &publicKey))
            return false;
        HCRYPTHASH hash = 0;
        bool valid = false;
        if (CryptCreateHash(provider_, CALG_SHA1, 0, 0, &hash)) {
            if (CryptHashData(hash, dataBytes.data(), static_cast<DWORD>(dataBytes.size()), 0))
                valid = CryptVerifySignatureW(hash, signatureBytes.data(),
                                              static_cast<DWORD>(signatureBytes.size()), publicKey,
                                              nullptr, 0) != FALSE;
            CryptDestroyHash(hash);
        }
        CryptDestroyKey(publicKey);
        return valid;
    } catch (const rt::Exception&) {
        return false;
    }
}

bool VerifySignedContent(rt::TStream& content, rt::TMemoryStream& payload, rt::TStream& key)
{
    content.SetPosition(0);
    uint32_t length = 0;
    content.ReadBuffer(&length, 4);
    if (length > content.Size() - 4)
        throw rt::EReadError("Stream read error");
    rt::TMemoryStream signature;
    if (length > 0)
        signature.CopyFrom(content, length);
    const int64_t payloadOffset = 4 + static_cast<int64_t>(length);
    key.SetPosition(0);
    bool valid = false;
    {
        TQPXCryptoManager manager;
        content.SetPosition(payloadOffset);
        valid = manager.Verify(content, signature, key);
    }
    content.SetPosition(payloadOffset);
    payload.Clear();
    if (content.Size() > payloadOffset)
        payload.CopyFrom(content, content.Size() - payloadOffset);
    payload.SetPosition(0);
    return valid;
}

bool VerifySignedFile(std::wstring& fileName, rt::TStream& key)
{
    bool valid = false;
    std::wstring payloadName;
    {
        TWideFileStream file(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        rt::TMemoryStream payload;
        valid = VerifySignedContent(file, payload, key);
        CopyStreamToTempFile(payload, L".xml", payloadName);
    }
    DeleteFileWhereNamed(fileName);
    fileName = payloadName;
    return valid;
}
