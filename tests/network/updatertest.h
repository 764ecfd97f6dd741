// Shared pieces of the software-updater tests: a signing key for update-information files
// (RSA over MD5), signed-file building, a recorder of bus notifications and small builders.
#pragma once

#include "foundation/core/notifier.h"
#include "network/updater/softwareupdatertools.h"
#include "network/updater/updateinformationfile.h"
#include "runtime/com/com.h"
#include "runtime/streams/streams.h"
#include "tests/network/repositorytest.h"

#include <windows.h>

#include <wincrypt.h>

#include <string>
#include <vector>

// An RSA key pair made for the test run; signs MD5 hashes as update files need.
class TUpdateSigner : public TTestSigner {
public:
    TUpdateSigner() : TTestSigner(CALG_MD5) {}
    // A signer over a given key pair (a CryptoAPI PRIVATEKEYBLOB).
    explicit TUpdateSigner(const std::string& privateKeyBlob)
        : TTestSigner(privateKeyBlob, CALG_MD5)
    {
    }

    // [marker][length][signature][payload], the payload being the enciphered XML.
    std::string SignedFile(const std::string& xml) const
    {
        const std::string payload = EncipherCatalogueText(xml);
        return Layout(Signature(payload), payload);
    }

    static std::string Layout(const std::string& signature, const std::string& payload,
                              int32_t length = INT32_MIN)
    {
        if (length == INT32_MIN)
            length = static_cast<int32_t>(signature.size());
        return std::string(reinterpret_cast<const char*>(&SignedUpdateFileMarker), 16) +
               std::string(reinterpret_cast<const char*>(&length), 4) + signature + payload;
    }

    static const TUpdateSigner& Shared()
    {
        static TUpdateSigner signer;
        return signer;
    }

    // A key provider that hands out this signer's public key.
    TUpdateKeyProvider Provider() const
    {
        return [this](TRSAUpdateInformationFile&, rt::TStream& key) {
            key.WriteBuffer(PublicKey().data(), static_cast<int32_t>(PublicKey().size()));
        };
    }
};

// Records the codes (and senders) the bus carries in a range.
class TNotifyRecorder {
public:
    TNotifyRecorder(int32_t low, int32_t high) : notifier_(rt::MakeComObject<TNotifier>(this))
    {
        notifier_->SubscribeRange(low, high, nullptr,
                                  NotificationCallback<&TNotifyRecorder::Heard>(this));
    }
    void Heard(int32_t code, void* sender, const TNotifyParam* params, int32_t count)
    {
        codes.push_back(code);
        senders.push_back(sender);
        if (count > 0 && (code == 30001 || code == 30002))
            texts.push_back(reinterpret_cast<TStringWrapper*>(params[0])->Value);
    }
    int Count(int32_t code) const
    {
        int n = 0;
        for (int32_t c : codes)
            n += c == code;
        return n;
    }
    std::vector<int32_t> codes;
    std::vector<void*> senders;
    std::vector<std::string> texts;

private:
    rt::ComPtr<TNotifier> notifier_;
};

inline std::string ComponentXml(const std::string& attributes, const std::string& children = {})
{
    return "<component " + attributes + (children.empty() ? "/>" : ">" + children + "</component>");
}

inline std::string CatalogueXml(const std::string& items, const std::string& software = {})
{
    std::string xml = "<softwarecomponentupdate><components>" + items + "</components>";
    if (!software.empty())
        xml += "<softwareupdates>" + software + "</softwareupdates>";
    return xml + "</softwarecomponentupdate>";
}

// Loads the XML text into the list through a stream reader.
inline void LoadXml(const std::string& xml, TSoftwareComponentList& list,
                    const std::string& language = "enu", bool filter = false)
{
    rt::TStringStream stream(xml);
    TUpdateInformationStream reader(stream, language);
    reader.LanguageFilter = filter;
    reader.Load(list);
}
