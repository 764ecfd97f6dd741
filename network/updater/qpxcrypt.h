// The CryptoAPI wrapper of the update-file checks: RSA signatures over MD5 hashes, checked with
// the base provider in a verification-only context (no key container is touched).
#pragma once

#include "foundation/core/exceptions.h"
#include "runtime/streams/stream.h"

#include <windows.h>

#include <wincrypt.h>

#include <string>

enum TQPXCryptOperation {
    coAcquireContext,
    coCreateHash,
    coDeriveKey,
    coDestroyHash,
    coDestroyKey,
    coExportKey,
    coGenKey,
    coGetUserKey,
    coHashData,
    coImportKey,
    coReleaseContext,
    coSignHash,
    coVerifySignature
};

// "Error in <function>: <description>", or "Unknown error in <function>" for a code the
// operation does not document.
std::string CryptErrorMessage(TQPXCryptOperation operation, DWORD code);

// A failed CryptoAPI call: the Windows code stays in ErrorCode, the message is the table's.
class EQPXCryptOperationError : public EQPXCryptError {
public:
    EQPXCryptOperationError(TQPXCryptOperation operation, DWORD code);
    TQPXCryptOperation Operation() const { return operation_; }

private:
    TQPXCryptOperation operation_;
};

// Provider names and context flags by index, as the callers pass them.
class TQPXCrypt {
public:
    static void AcquireContext(int provider, const wchar_t* container, HCRYPTPROV& context,
                               int flags);
    static void ReleaseContext(HCRYPTPROV context);
    static void ImportKey(HCRYPTPROV context, rt::TStream& keyBlob, HCRYPTKEY& key,
                          HCRYPTKEY decryptionKey);
    static void DestroyKey(HCRYPTKEY key);
    // An MD5 hash of the whole stream.
    static void CreateHash(HCRYPTPROV context, rt::TStream& data, HCRYPTHASH& hash);
    // False for a bad signature; other failures raise.
    static bool VerifySignature(HCRYPTHASH hash, rt::TStream& signature, HCRYPTKEY key);
    static void DestroyHash(HCRYPTHASH hash);
};

class TQPXCryptVerifier : public TQPXCrypt {
public:
    // Imports the public-key blob (the whole stream). Raises EQPXCryptVerifierCreationError.
    explicit TQPXCryptVerifier(rt::TStream& keyBlob);
    ~TQPXCryptVerifier();
    TQPXCryptVerifier(const TQPXCryptVerifier&) = delete;
    TQPXCryptVerifier& operator=(const TQPXCryptVerifier&) = delete;

    // Both streams are read whole. Raises EQPXCryptVerifierVerificationError for failures other
    // than a bad signature.
    bool Verify(rt::TStream& data, rt::TStream& signature);

private:
    HCRYPTPROV context_ = 0;
    HCRYPTKEY key_ = 0;
};
