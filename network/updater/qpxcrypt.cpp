#include "network/updater/qpxcrypt.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct TCodeText {
    DWORD code;
    const char* text;
};

// The descriptions the CryptoAPI documentation gives, shared by the functions that list them.
const TCodeText SharedTexts[] = {
    {ERROR_INVALID_HANDLE, "One of the parameters specifies an invalid handle."},
    {ERROR_NOT_ENOUGH_MEMORY, "The operating system ran out of memory during the operation."},
    {ERROR_INVALID_PARAMETER,
     "One of the parameters contains an invalid value. This is most often an illegal pointer."},
    {static_cast<DWORD>(NTE_BAD_UID), "The context specified by hProv is invalid."},
    {static_cast<DWORD>(NTE_BAD_HASH),
     "The hash object specified by the hHash parameter is invalid."},
    {static_cast<DWORD>(NTE_BAD_KEY), "The key specified by the hKey parameter is invalid."},
    {static_cast<DWORD>(NTE_BAD_ALGID),
     "The Algid parameter specifies an algorithm that this CSP does not support."},
    {static_cast<DWORD>(NTE_BAD_FLAGS),
     "The dwFlags parameter contains a value that is not valid."},
    {static_cast<DWORD>(NTE_NO_MEMORY), "The CSP ran out of memory during the operation."},
    {static_cast<DWORD>(NTE_FAIL), "The function failed in some unexpected way."},
    {static_cast<DWORD>(NTE_BAD_LEN), "The dwDataLen parameter is not valid."},
    {static_cast<DWORD>(NTE_BAD_HASH_STATE),
     "An attempt was made to add data to a hash object that is already marked \"finished.\""},
    {static_cast<DWORD>(NTE_BAD_DATA),
     "Either the algorithm that works with the public key to be imported is not supported by this "
     "CSP, or an attempt was made to import a session key that was encrypted with something other "
     "than one of your public keys."},
    {static_cast<DWORD>(NTE_BAD_VER),
     "The version number of the key BLOB does not match the CSP version. This usually indicates "
     "that the CSP needs to be upgraded."},
    {static_cast<DWORD>(NTE_BAD_TYPE), "The dwBlobType parameter specifies an unknown BLOB type."},
    {static_cast<DWORD>(NTE_BAD_KEY_STATE), "You do not have permission to export the key."},
    {static_cast<DWORD>(NTE_NO_KEY), "The key requested does not exist."},
    {static_cast<DWORD>(NTE_BAD_PUBLIC_KEY),
     "The key BLOB type specified by dwBlobType is PUBLICKEYBLOB, but hExpKey does not contain a "
     "public key."},
    {static_cast<DWORD>(NTE_EXISTS),
     "The dwFlags parameter is CRYPT_NEWKEYSET, but the key container already exists."},
    {static_cast<DWORD>(NTE_BAD_PROV_TYPE),
     "The value of the dwProvType parameter is out of range. All provider types must be from 1 "
     "through 999, inclusive."},
    {static_cast<DWORD>(NTE_BAD_KEYSET), "The key container could not be opened."},
    {static_cast<DWORD>(NTE_PROV_TYPE_NOT_DEF),
     "No entry exists for the provider type specified by dwProvType."},
    {static_cast<DWORD>(NTE_PROV_TYPE_ENTRY_BAD),
     "The provider type specified by dwProvType is corrupt."},
    {static_cast<DWORD>(NTE_KEYSET_NOT_DEF), "The requested provider does not exist."},
    {static_cast<DWORD>(NTE_KEYSET_ENTRY_BAD),
     "The key container specified by pszContainer was found but is corrupt."},
    {static_cast<DWORD>(NTE_PROV_TYPE_NO_MATCH),
     "The provider type specified by dwProvType does not match the provider type found."},
    {static_cast<DWORD>(NTE_SIGNATURE_FILE_BAD),
     "An error occurred while loading the DLL file image, prior to verifying its signature."},
    {static_cast<DWORD>(NTE_PROVIDER_DLL_FAIL),
     "The provider DLL file could not be loaded or failed to initialize."},
    {static_cast<DWORD>(NTE_PROV_DLL_NOT_FOUND),
     "The provider DLL file does not exist or is not on the current path."},
    {static_cast<DWORD>(NTE_BAD_KEYSET_PARAM),
     "The pszContainer or pszProvider parameter is set to a value that is not valid."},
};

struct TOperation {
    const char* function;
    std::vector<DWORD> codes;
    std::vector<TCodeText> own; // texts of this function that differ from the shared ones
    bool blankAfterHandle = false;
};

DWORD N(HRESULT code)
{
    return static_cast<DWORD>(code);
}

const std::vector<TOperation>& Operations()
{
    static const std::vector<TOperation> table = {
        {"CryptAcquireContext",
         {8, 87, N(NTE_BAD_SIGNATURE), N(NTE_BAD_FLAGS), N(NTE_NO_MEMORY), N(NTE_EXISTS),
          N(NTE_BAD_PROV_TYPE), N(NTE_BAD_KEYSET), N(NTE_PROV_TYPE_NOT_DEF),
          N(NTE_PROV_TYPE_ENTRY_BAD), N(NTE_KEYSET_NOT_DEF), N(NTE_KEYSET_ENTRY_BAD),
          N(NTE_PROV_TYPE_NO_MATCH), N(NTE_SIGNATURE_FILE_BAD), N(NTE_PROVIDER_DLL_FAIL),
          N(NTE_PROV_DLL_NOT_FOUND), N(NTE_BAD_KEYSET_PARAM)},
         {{N(NTE_BAD_SIGNATURE), "The provider DLL signature did not verify correctly. Either "
                                 "the DLL or the digital signature has been tampered with."}}},
        {"CryptCreateHash",
         {6, 8, 87, N(NTE_BAD_KEY), N(NTE_BAD_ALGID), N(NTE_BAD_FLAGS), N(NTE_NO_MEMORY)},
         {{N(NTE_BAD_FLAGS), "The dwFlags parameter is nonzero."}}},
        {"CryptDeriveKey",
         {6, 87, N(NTE_BAD_UID), N(NTE_BAD_HASH), N(NTE_BAD_ALGID), N(NTE_BAD_FLAGS), N(NTE_FAIL)},
         {},
         true},
        {"CryptDestroyHash",
         {6, 87, 170, N(NTE_BAD_UID), N(NTE_BAD_HASH), N(NTE_BAD_ALGID)},
         {{170, "The hash object specified by hHash is currently being used by another process."}}},
        {"CryptDestroyKey", {6, 87, N(NTE_BAD_KEY), N(NTE_BAD_UID)}, {}, true},
        {"CryptExportKey",
         {6, 87, N(NTE_BAD_UID), N(NTE_BAD_KEY), N(NTE_BAD_FLAGS), N(NTE_BAD_TYPE),
          N(NTE_BAD_KEY_STATE), N(NTE_NO_KEY), N(NTE_BAD_PUBLIC_KEY)},
         {},
         true},
        {"CryptGenKey",
         {6, 87, N(NTE_BAD_UID), N(NTE_BAD_ALGID), N(NTE_BAD_FLAGS), N(NTE_FAIL)},
         {},
         true},
        {"CryptGetUserKey", {6, 87, N(NTE_BAD_UID), N(NTE_BAD_KEY), N(NTE_NO_KEY)}, {}, true},
        {"CryptHashData",
         {6, 87, N(NTE_BAD_UID), N(NTE_BAD_HASH), N(NTE_BAD_KEY), N(NTE_BAD_LEN), N(NTE_BAD_ALGID),
          N(NTE_BAD_FLAGS), N(NTE_BAD_HASH_STATE), N(NTE_NO_MEMORY), N(NTE_FAIL)},
         {}},
        {"CryptImportKey",
         {6, 87, N(NTE_BAD_UID), N(NTE_BAD_DATA), N(NTE_BAD_VER), N(NTE_BAD_ALGID),
          N(NTE_BAD_FLAGS), N(NTE_BAD_TYPE)},
         {},
         true},
        {"CryptReleaseContext",
         {6, 87, 170, N(NTE_BAD_UID), N(NTE_BAD_FLAGS)},
         {{170, "The CSP context specified by hProv is currently being used by another "
                "process."}},
         true},
        {"CryptSignHash",
         {6, 87, N(NTE_BAD_UID), N(NTE_BAD_HASH), N(NTE_BAD_ALGID), N(NTE_BAD_FLAGS), N(NTE_NO_KEY),
          N(NTE_NO_MEMORY)},
         {}},
        {"CryptVerifySignature",
         {6, 87, N(NTE_BAD_UID), N(NTE_BAD_HASH), N(NTE_BAD_KEY), N(NTE_BAD_SIGNATURE),
          N(NTE_BAD_FLAGS), N(NTE_NO_MEMORY)},
         {{N(NTE_BAD_SIGNATURE),
           "The signature failed to verify. This could be because the data itself has changed, "
           "the wrong public key was specified by hPubKey or the algorithms do not match the "
           "ones used to create the signature."}}},
    };
    return table;
}

} // namespace

std::string CryptErrorMessage(TQPXCryptOperation operation, DWORD code)
{
    const TOperation& entry = Operations()[static_cast<size_t>(operation)];
    bool listed = false;
    for (DWORD known : entry.codes)
        listed = listed || known == code;
    if (!listed)
        return std::string("Unknown error in ") + entry.function;
    std::string text;
    for (const TCodeText& own : entry.own)
        if (own.code == code)
            text = own.text;
    if (text.empty())
        for (const TCodeText& shared : SharedTexts)
            if (shared.code == code)
                text = shared.text;
    if (code == ERROR_INVALID_HANDLE && entry.blankAfterHandle)
        text += ' ';
    return std::string("Error in ") + entry.function + ": " + text;
}

EQPXCryptOperationError::EQPXCryptOperationError(TQPXCryptOperation operation, DWORD code)
    : EQPXCryptError("EQPXCryptError", static_cast<int32_t>(code)), operation_(operation)
{
    SetMessage(CryptErrorMessage(operation, code));
}

namespace {

[[noreturn]] void RaiseCrypt(TQPXCryptOperation operation)
{
    throw EQPXCryptOperationError(operation, GetLastError());
}

std::string ReadWhole(rt::TStream& stream)
{
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    if (!bytes.empty())
        stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

} // namespace

void TQPXCrypt::AcquireContext(int provider, const wchar_t* container, HCRYPTPROV& context,
                               int flags)
{
    static const wchar_t* const providers[] = {L"Microsoft Base Cryptographic Provider v1.0",
                                               L"Microsoft Strong Cryptographic Provider"};
    static const DWORD contextFlags[] = {0, CRYPT_VERIFYCONTEXT, CRYPT_NEWKEYSET,
                                         CRYPT_DELETEKEYSET};
    if (!CryptAcquireContextW(&context, container, providers[provider], PROV_RSA_FULL,
                              contextFlags[flags]))
        RaiseCrypt(coAcquireContext);
}

void TQPXCrypt::ReleaseContext(HCRYPTPROV context)
{
    if (!CryptReleaseContext(context, 0))
        RaiseCrypt(coReleaseContext);
}

void TQPXCrypt::ImportKey(HCRYPTPROV context, rt::TStream& keyBlob, HCRYPTKEY& key,
                          HCRYPTKEY decryptionKey)
{
    std::string blob = ReadWhole(keyBlob);
    if (!CryptImportKey(context, reinterpret_cast<const BYTE*>(blob.data()),
                        static_cast<DWORD>(blob.size()), decryptionKey, CRYPT_EXPORTABLE, &key))
        RaiseCrypt(coImportKey);
}

void TQPXCrypt::DestroyKey(HCRYPTKEY key)
{
    if (!CryptDestroyKey(key))
        RaiseCrypt(coDestroyKey);
}

void TQPXCrypt::CreateHash(HCRYPTPROV context, rt::TStream& data, HCRYPTHASH& hash)
{
    if (!CryptCreateHash(context, CALG_MD5, 0, 0, &hash))
        RaiseCrypt(coCreateHash);
    data.SetPosition(0);
    char buffer[8192];
    for (;;) {
        int32_t read = data.Read(buffer, sizeof(buffer));
        if (read <= 0)
            break;
        if (!CryptHashData(hash, reinterpret_cast<const BYTE*>(buffer), static_cast<DWORD>(read),
                           0)) {
            DWORD code = GetLastError();
            CryptDestroyHash(hash);
            hash = 0;
            throw EQPXCryptOperationError(coHashData, code);
        }
    }
}

namespace {

// Whether the signature, read as a little-endian number, is not below the key's modulus: no key
// could have made it, so it is a bad signature. Some providers report it as a general failure.
bool SignatureOutsideModulus(HCRYPTKEY key, const std::string& signature)
{
    DWORD size = 0;
    if (!CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &size))
        return false;
    std::vector<BYTE> blob(size);
    if (!CryptExportKey(key, 0, PUBLICKEYBLOB, 0, blob.data(), &size))
        return false;
    const size_t header = sizeof(BLOBHEADER) + sizeof(RSAPUBKEY);
    if (size < header)
        return false;
    RSAPUBKEY rsa;
    std::memcpy(&rsa, blob.data() + sizeof(BLOBHEADER), sizeof rsa);
    const size_t length = rsa.bitlen / 8;
    if (size < header + length || signature.size() != length)
        return false;
    const BYTE* modulus = blob.data() + header;
    for (size_t i = length; i-- > 0;) {
        const BYTE s = static_cast<BYTE>(signature[i]);
        if (s != modulus[i])
            return s > modulus[i];
    }
    return true;
}

} // namespace

bool TQPXCrypt::VerifySignature(HCRYPTHASH hash, rt::TStream& signature, HCRYPTKEY key)
{
    std::string bytes = ReadWhole(signature);
    if (CryptVerifySignatureW(hash, reinterpret_cast<const BYTE*>(bytes.data()),
                              static_cast<DWORD>(bytes.size()), key, nullptr, 0))
        return true;
    DWORD code = GetLastError();
    if (code == static_cast<DWORD>(NTE_BAD_SIGNATURE) || SignatureOutsideModulus(key, bytes))
        return false;
    throw EQPXCryptOperationError(coVerifySignature, code);
}

void TQPXCrypt::DestroyHash(HCRYPTHASH hash)
{
    if (!CryptDestroyHash(hash))
        RaiseCrypt(coDestroyHash);
}

TQPXCryptVerifier::TQPXCryptVerifier(rt::TStream& keyBlob)
{
    try {
        AcquireContext(0, nullptr, context_, 1);
        ImportKey(context_, keyBlob, key_, 0);
    } catch (const rt::Exception& error) {
        if (context_ != 0)
            CryptReleaseContext(context_, 0);
        context_ = 0;
        throw EQPXCryptVerifierCreationError(error.Message());
    }
}

TQPXCryptVerifier::~TQPXCryptVerifier()
{
    try {
        if (key_ != 0)
            DestroyKey(key_);
    } catch (const EQPXCryptError&) {
    }
    try {
        if (context_ != 0)
            ReleaseContext(context_);
    } catch (const EQPXCryptError&) {
    }
}

bool TQPXCryptVerifier::Verify(rt::TStream& data, rt::TStream& signature)
{
    HCRYPTHASH hash = 0;
    try {
        CreateHash(context_, data, hash);
        bool answer = VerifySignature(hash, signature, key_);
        CryptDestroyHash(hash);
        return answer;
    } catch (const rt::Exception& error) {
        if (hash != 0)
            CryptDestroyHash(hash);
        throw EQPXCryptVerifierVerificationError(error.Message());
    }
}
