// Local enciphered update-information files and downloaded signed ones.
#include "foundation/encoders/encoderstream.h"
#include "network/updater/qpxcrypt.h"
#include "network/updater/updateinformationfile.h"
#include "tests/network/networktest.h"
#include "tests/network/updatertest.h"

#include <gtest/gtest.h>

#include <random>

namespace updateinformationfile_test {

namespace {

const std::string Xml =
    CatalogueXml(ComponentXml("guid='{A}' version='4'") + ComponentXml("guid='{B}' version='5'"));

std::string LoadSigned(const std::string& path, const TUpdateKeyProvider& provider,
                       TNotifyRecorder& recorder, bool& accepted, void*& fileObject)
{
    TSoftwareComponentList list(true);
    TRSAUpdateInformationFile file(path, rt::fmOpenRead | rt::fmShareDenyNone, provider, "enu");
    file.Load(list);
    accepted = file.Accepted();
    fileObject = &file;
    std::string guids;
    for (int i = 0; i < list.Count(); ++i)
        guids += list.Items(i)->GUID;
    (void)recorder;
    return guids;
}

} // namespace

TEST(UpdateInformationFile, LocalFilesAreEncipheredAndReadBack)
{
    TComScope com;
    TTestFolder folder;
    const std::string path = folder.Path() + "local.ruf";
    WriteBytes(path, EncipherCatalogueText(Xml));
    TSoftwareComponentList list(true);
    {
        TUpdateInformationFile file(path, rt::fmOpenReadWrite | rt::fmShareDenyWrite, "enu");
        file.Load(list);
        ASSERT_EQ(list.Count(), 2);
        list.Items(0)->CurrentStatus = usInstall;
        list.Items(1)->CurrentStatus = usNotInstalled;
        file.Save(list, false);
    }
    const std::string stored = ReadAll(path);
    EXPECT_EQ(stored.find("component"), std::string::npos); // not plain text on disk
    const std::string text = DecipherCatalogueText(stored);
    EXPECT_NE(text.find("\"{A}\""), std::string::npos);
    EXPECT_EQ(text.find("\"{B}\""), std::string::npos);

    // An empty file stays empty when saved.
    const std::string empty = folder.Path() + "empty.ruf";
    WriteBytes(empty, "");
    {
        TUpdateInformationFile file(empty, rt::fmOpenReadWrite | rt::fmShareDenyWrite, "enu");
        file.Save(list, false);
    }
    EXPECT_EQ(ReadAll(empty), "");
    EXPECT_THROW(TUpdateInformationFile(folder.Path() + "missing.ruf", rt::fmOpenRead, "enu"),
                 rt::EStreamError);
}

TEST(UpdateInformationFile, EncipheredTextsKeepZeroBytes)
{
    // A text character equal to its key character enciphers to a zero byte.
    const std::string text = std::string("{5B7E") + "http://x/";
    const std::string bytes = EncipherCatalogueText(text);
    EXPECT_NE(bytes.find('\0'), std::string::npos);
    EXPECT_EQ(DecipherCatalogueText(bytes), text);
}

TEST(UpdateInformationFile, SignedFilesAreAcceptedOnlyWithAGoodSignature)
{
    TComScope com;
    TTestFolder folder;
    const TUpdateSigner& signer = TUpdateSigner::Shared();
    const std::string payload = EncipherCatalogueText(Xml);
    const std::string signature = signer.Signature(payload);
    std::string tampered = payload;
    tampered[5] ^= 1;
    std::string textMarker = signer.SignedFile(Xml);
    textMarker.replace(0, 16, "{A7242570-F0D1-4");
    TUpdateSigner other;
    struct TCase {
        const char* what;
        std::string bytes;
        bool useOtherKey;
        bool accepted;
        std::string guids;
    } cases[] = {
        {"good", TUpdateSigner::Layout(signature, payload), false, true, "{A}{B}"},
        {"marker as text", textMarker, false, false, ""},
        {"changed payload", TUpdateSigner::Layout(signature, tampered), false, false, ""},
        {"other key", TUpdateSigner::Layout(signature, payload), true, false, ""},
        // No key makes a signature above its modulus; some providers call it a general failure.
        {"above the modulus",
         TUpdateSigner::Layout(std::string(signature.size(), '\xFF'), payload), false, false, ""},
        {"length past the end", TUpdateSigner::Layout(signature, payload, 1 << 30), false, false,
         ""},
        {"negative length", TUpdateSigner::Layout(signature, payload, -5), false, false, ""},
        {"zero length", TUpdateSigner::Layout("", payload, 0), false, false, ""},
        {"only the marker", TUpdateSigner::Layout("", "", 0).substr(0, 16), false, false, ""},
        {"other encipherment",
         TUpdateSigner::Layout(signer.Signature(EncodeWithKey(Xml, "another key")),
                               EncodeWithKey(Xml, "another key")),
         false, true, ""},
    };
    for (const TCase& c : cases) {
        const std::string path = folder.Path() + "signed.ruf";
        WriteBytes(path, c.bytes);
        TNotifyRecorder recorder(30011, 30011);
        bool accepted = false;
        void* fileObject = nullptr;
        const std::string guids =
            LoadSigned(path, c.useOtherKey ? other.Provider() : signer.Provider(), recorder,
                       accepted, fileObject);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        EXPECT_EQ(guids, c.guids) << c.what;
        ASSERT_EQ(recorder.Count(30011), c.accepted ? 0 : 1) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(recorder.senders[0], fileObject) << c.what;
        }
        EXPECT_EQ(ReadAll(path), c.bytes) << c.what; // a signed file is never rewritten
    }
}

TEST(UpdateInformationFile, AnEmptyKeyCountsAsUnsigned)
{
    TComScope com;
    TTestFolder folder;
    const std::string path = folder.Path() + "signed.ruf";
    WriteBytes(path, TUpdateSigner::Shared().SignedFile(Xml));
    TNotifyRecorder recorder(30011, 30011);
    bool accepted = true;
    void* fileObject = nullptr;
    EXPECT_EQ(LoadSigned(path, nullptr, recorder, accepted, fileObject), "");
    EXPECT_FALSE(accepted);
    EXPECT_EQ(recorder.Count(30011), 1);
}

TEST(UpdateInformationFile, CryptErrorTexts)
{
    EXPECT_EQ(CryptErrorMessage(coVerifySignature, static_cast<DWORD>(NTE_BAD_SIGNATURE)),
              "Error in CryptVerifySignature: The signature failed to verify. This could be "
              "because the data itself has changed, the wrong public key was specified by "
              "hPubKey or the algorithms do not match the ones used to create the signature.");
    EXPECT_EQ(CryptErrorMessage(coAcquireContext, static_cast<DWORD>(NTE_BAD_SIGNATURE)),
              "Error in CryptAcquireContext: The provider DLL signature did not verify "
              "correctly. Either the DLL or the digital signature has been tampered with.");
    EXPECT_EQ(CryptErrorMessage(coCreateHash, static_cast<DWORD>(NTE_BAD_FLAGS)),
              "Error in CryptCreateHash: The dwFlags parameter is nonzero.");
    EXPECT_EQ(CryptErrorMessage(coVerifySignature, 5), "Unknown error in CryptVerifySignature");
    EXPECT_EQ(CryptErrorMessage(coImportKey, 6),
              "Error in CryptImportKey: One of the parameters specifies an invalid handle. ");
    EXPECT_EQ(CryptErrorMessage(coHashData, 6),
              "Error in CryptHashData: One of the parameters specifies an invalid handle.");
    EQPXCryptOperationError error(coCreateHash, 87);
    EXPECT_EQ(error.ErrorCode(), 87);
    EXPECT_EQ(error.Message().rfind("Error in CryptCreateHash: One of the parameters", 0), 0u);
}

TEST(UpdateInformationFile, RandomizedSignedFilesEndInAResult)
{
    TComScope com;
    TTestFolder folder;
    const TUpdateSigner& signer = TUpdateSigner::Shared();
    const std::string good = signer.SignedFile(Xml);
    const std::string path = folder.Path() + "fuzz.ruf";
    std::mt19937 random(4110);
    int verificationErrors = 0;
    for (int round = 0; round < 10000; ++round) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.erase(at, 1 + random() % 16);
                break;
            default:
                bytes.resize(at);
            }
        }
        WriteBytes(path, bytes);
        TSoftwareComponentList list(true);
        try {
            TRSAUpdateInformationFile file(path, rt::fmOpenRead | rt::fmShareDenyNone,
                                           signer.Provider(), "enu");
            file.Load(list);
            ASSERT_TRUE(file.Accepted() ? bytes == good : list.Count() == 0) << round;
        } catch (const EQPXCryptVerifierVerificationError&) {
            // The provider's own failures other than a bad signature (a signature of the
            // wrong size, under Wine) are the check's error.
            ++verificationErrors;
        }
    }
}

}  // namespace updateinformationfile_test
