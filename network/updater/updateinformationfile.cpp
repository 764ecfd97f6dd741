#include "network/updater/updateinformationfile.h"

#include "foundation/encoders/encoderstream.h"
#include "foundation/core/notifier.h"
#include "network/updater/softwareupdatertools.h"
#include "runtime/com/com.h"

namespace {

std::unique_ptr<TBaseEncoderStreamAdapter> CatalogueAdapter()
{
    auto adapter = std::make_unique<TBaseEncoderStreamAdapter>();
    adapter->SetKey(CatalogueKey);
    adapter->SetBlockSize(CatalogueBlockSize);
    return adapter;
}

} // namespace

void DecipherCatalogue(rt::TStream& source, rt::TMemoryStream& target)
{
    target.Clear();
    source.SetPosition(0);
    CatalogueAdapter()->Decode(source, target);
    target.SetPosition(0);
}

void EncipherCatalogue(rt::TStream& source, rt::TStream& target)
{
    target.SetSize(0);
    target.SetPosition(0);
    source.SetPosition(0);
    CatalogueAdapter()->Encode(source, target);
}

std::string EncipherCatalogueText(const std::string& text)
{
    return EncodeWithKey(text, CatalogueKey);
}

std::string DecipherCatalogueText(const std::string& bytes)
{
    return DecodeWithKey(bytes, CatalogueKey);
}

TBaseUpdateInformationFile::TBaseUpdateInformationFile(const std::string& language)
    : TUpdateInformationStream(language), deciphered_(std::make_unique<rt::TMemoryStream>())
{
    SetStream(*deciphered_);
}

TUpdateInformationFile::TUpdateInformationFile(const std::string& fileName, uint16_t mode,
                                               const std::string& language)
    : TBaseUpdateInformationFile(language)
{
    file_ = std::make_unique<rt::TFileStream>(fileName, mode);
    DecipherCatalogue(*file_, *deciphered_);
}

void TUpdateInformationFile::Save(TSoftwareComponentList& list, bool includeNotShared)
{
    TBaseUpdateInformationFile::Save(list, includeNotShared);
    if (file_->Size() > 0)
        EncipherCatalogue(*deciphered_, *file_);
}

TRSAUpdateInformationFile::TRSAUpdateInformationFile(const std::string& fileName, uint16_t mode,
                                                     const TUpdateKeyProvider& keyProvider,
                                                     const std::string& language)
    : TBaseUpdateInformationFile(language)
{
    file_ = std::make_unique<rt::TFileStream>(fileName, mode);
    rt::TMemoryStream key;
    if (keyProvider)
        keyProvider(*this, key);
    accepted_ = VerifySignedFile(*file_, payload_, key);
    if (!accepted_) {
        payload_.Clear();
        rt::ComPtr<TNotifier> notifier = rt::MakeComObject<TNotifier>(this);
        notifier->Notify(NotifySignedFileRejected);
    }
    DecipherCatalogue(payload_, *deciphered_);
}

void TRSAUpdateInformationFile::Save(TSoftwareComponentList& list, bool includeNotShared)
{
    TBaseUpdateInformationFile::Save(list, includeNotShared);
}
