#include "network/repository/md5digest.h"
#include "network/repository/qpxcryptomanager.h"
#include "runtime/core/exceptions.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "tests/network/repositorytest.h"

#include <gtest/gtest.h>

#include <random>

namespace crypto_test {

namespace {

std::string CryptoApiMD5(const std::string& data)
{
    HCRYPTPROV provider = 0;
    CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT);
    HCRYPTHASH hash = 0;
    CryptCreateHash(provider, CALG_MD5, 0, 0, &hash);
    CryptHashData(hash, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()),
                  0);
    BYTE digest[16];
    DWORD size = 16;
    CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0);
    CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
    TMD5Digest result;
    std::copy(digest, digest + 16, result.begin());
    return MD5ToHex(result);
}

TEST(MD5Digest, AgreesWithTheSystemsDigest)
{
    EXPECT_EQ(MD5ToHex(MD5OfBuffer("", 0)), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5ToHex(MD5OfBuffer("abc", 3)), "900150983cd24fb0d6963f7d28e17f72");
    std::mt19937 random(25);
    TTestFolder folder;
    const std::string file = folder.Path() + "digested.bin";
    // Lengths around the 64-byte block and the 56-byte padding limit, and large ones (a file's
    // read buffer is 256 KB).
    for (size_t length :
         {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 300000u, 262144u * 2 + 7}) {
        std::string data(length, '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        const std::string expected = CryptoApiMD5(data);
        EXPECT_EQ(MD5ToHex(MD5OfBuffer(data.data(), data.size())), expected) << length;
        rt::TStringStream stream(data);
        EXPECT_EQ(MD5ToHex(MD5OfStream(stream)), expected) << length;
        WriteBytes(file, data);
        EXPECT_EQ(MD5ToHex(MD5OfFile(rt::AnsiToWide(file))), expected) << length;
    }
    EXPECT_THROW(MD5OfFile(rt::AnsiToWide(folder.Path() + "missing.bin")), rt::EOSError);
}

TEST(SignedFile, ValidSignatureLeavesThePayload)
{
    TTestFolder folder;
    const std::string payload = "<FileRepositoryDefinition/>";
    WriteBytes(folder.Path() + "signed.def", TTestSigner::Shared().Sign(payload));
    std::wstring name = folder.WPath() + L"signed.def";
    rt::TStringStream key(TTestSigner::Shared().PublicKey());
    EXPECT_TRUE(VerifySignedFile(name, key));
    EXPECT_NE(name, folder.WPath() + L"signed.def");
    EXPECT_FALSE(Exists(folder.Path() + "signed.def"));
    EXPECT_EQ(ReadAll(rt::WideToAnsi(name)), payload);
    DeleteFileW(name.c_str());
}

TEST(SignedFile, TamperedByteOrOtherKeyFails)
{
    TTestFolder folder;
    const std::string payload = "<FileRepositoryDefinition><Version>1</Version>";
    std::string signedBytes = TTestSigner::Shared().Sign(payload);
    struct Case {
        const char* what;
        std::string bytes;
        std::string key;
    };
    std::string tampered = signedBytes;
    tampered[tampered.size() - 3] ^= 1;
    std::string badSignature = signedBytes;
    badSignature[10] ^= 0x40;
    TTestSigner other;
    std::vector<Case> cases = {
        {"payload byte", tampered, TTestSigner::Shared().PublicKey()},
        {"signature byte", badSignature, TTestSigner::Shared().PublicKey()},
        {"other key", signedBytes, other.PublicKey()},
        {"no key", signedBytes, ""},
    };
    for (const Case& c : cases) {
        WriteBytes(folder.Path() + "t.def", c.bytes);
        std::wstring name = folder.WPath() + L"t.def";
        rt::TStringStream key(c.key);
        EXPECT_FALSE(VerifySignedFile(name, key)) << c.what;
        // The payload is produced all the same; the caller drops it.
        EXPECT_EQ(ReadAll(rt::WideToAnsi(name)), c.bytes.substr(c.bytes.size() - payload.size()))
            << c.what;
        DeleteFileW(name.c_str());
    }
}

TEST(SignedFile, SignatureLengthPastTheEndIsAStreamError)
{
    TTestFolder folder;
    WriteBytes(folder.Path() + "short.def", std::string("\xff\x00\x00\x00"
                                                        "abc",
                                                        7));
    std::wstring name = folder.WPath() + L"short.def";
    rt::TStringStream key(TTestSigner::Shared().PublicKey());
    EXPECT_THROW(VerifySignedFile(name, key), rt::EStreamError);
}

TEST(CryptoManager, EachManagerHasItsOwnContainerAndLeavesNone)
{
    std::wstring first, second;
    {
        TQPXCryptoManager a;
        first = a.ContainerName();
    }
    {
        TQPXCryptoManager b;
        second = b.ContainerName();
    }
    EXPECT_EQ(first.size(), 38u);
    EXPECT_NE(first, second);
    for (const std::wstring& name : {first, second}) {
        HCRYPTPROV provider = 0;
        EXPECT_FALSE(
            CryptAcquireContextW(&provider, name.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEYSET));
    }
}

} // namespace

}  // namespace crypto_test
