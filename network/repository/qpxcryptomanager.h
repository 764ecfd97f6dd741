// Signature checks of repository definitions: RSA signatures over SHA-1 hashes, checked by the
// system's base cryptographic provider against a public key that the caller supplies.
//
// Signed layout: [4-byte little-endian length L][L bytes of signature in CryptoAPI byte
// order][payload].
#pragma once

#include "runtime/streams/stream.h"

#include <windows.h>

#include <wincrypt.h>

#include <string>

class TQPXCryptoManager {
public:
    // Creates an empty key container named by a new GUID, so that no key of another user of the
    // provider is touched.
    TQPXCryptoManager();
    // Releases the context and deletes the container: no key material stays on the machine.
    ~TQPXCryptoManager();
    TQPXCryptoManager(const TQPXCryptoManager&) = delete;
    TQPXCryptoManager& operator=(const TQPXCryptoManager&) = delete;

    // Checks signature (read whole) over data (from its position to its end) with key (a
    // CryptoAPI public-key blob, read whole). Any failing call answers false, never raises.
    bool Verify(rt::TStream& data, rt::TStream& signature, rt::TStream& key);

    const std::wstring& ContainerName() const { return containerName_; }

private:
    HCRYPTPROV provider_ = 0;
    std::wstring containerName_;
};

// Splits the signed content (read from its start) into signature and payload, checks it and
// leaves the payload in payload, whether the signature holds or not. Raises a stream error for
// a content whose signature length runs past its end.
bool VerifySignedContent(rt::TStream& content, rt::TMemoryStream& payload, rt::TStream& key);
// The same for a file: splits the signed file into signature and payload and checks it; the payload goes to a new
// temporary file, whose name replaces fileName, and the old file is deleted, whether the
// signature holds or not. Raises a stream error for a file that cannot be read or whose
// signature length runs past its end.
bool VerifySignedFile(std::wstring& fileName, rt::TStream& key);
