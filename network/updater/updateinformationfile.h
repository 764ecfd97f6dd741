// Update-information files: the local catalogue and local files, kept enciphered on disk, and
// downloaded files that carry an RSA signature over their enciphered content.
#pragma once

#include "network/updater/updateinformationstream.h"
#include "runtime/streams/streams.h"

#include <functional>
#include <memory>
#include <string>

// The key of the local files' encipherment; two values of the installed-applications store
// use it too. Stored files depend on it, so it never changes.
inline constexpr const char* CatalogueKey = "{5B7E19A0-3F62-4D8C-9E07-2A41C6F8B3D5}";
inline constexpr uint16_t CatalogueBlockSize = 38;

// Both read the source from its start and replace the target's content.
void DecipherCatalogue(rt::TStream& source, rt::TMemoryStream& target);
void EncipherCatalogue(rt::TStream& source, rt::TStream& target);
std::string EncipherCatalogueText(const std::string& text);
std::string DecipherCatalogueText(const std::string& bytes);

// Runs the XML reader and writer on the deciphered text held in memory.
class TBaseUpdateInformationFile : public TUpdateInformationStream {
public:
    explicit TBaseUpdateInformationFile(const std::string& language);
    rt::TMemoryStream& Deciphered() { return *deciphered_; }

protected:
    std::unique_ptr<rt::TMemoryStream> deciphered_;
};

class TUpdateInformationFile : public TBaseUpdateInformationFile {
public:
    // Opens the file (rt::fmOpen... mode) and deciphers it; raises the stream's open error.
    TUpdateInformationFile(const std::string& fileName, uint16_t mode, const std::string& language);
    // Writes the XML, then enciphers it into the file unless the file is empty.
    void Save(TSoftwareComponentList& list, bool includeNotShared) override;

private:
    std::unique_ptr<rt::TFileStream> file_;
};

class TRSAUpdateInformationFile;
// Fills the empty stream with the public-key blob that signed files are checked with.
using TUpdateKeyProvider = std::function<void(TRSAUpdateInformationFile& file, rt::TStream& key)>;

// Notification sent, with the file object as sender, when a signed file is rejected.
inline constexpr int32_t NotifySignedFileRejected = 30011;

class TRSAUpdateInformationFile : public TBaseUpdateInformationFile {
public:
    // Opens the file and checks its signature; a rejected file reads as an empty catalogue
    // (and is announced by notification 30011).
    TRSAUpdateInformationFile(const std::string& fileName, uint16_t mode,
                              const TUpdateKeyProvider& keyProvider, const std::string& language);
    // Writes the XML into memory only: a signed file is never rewritten.
    void Save(TSoftwareComponentList& list, bool includeNotShared) override;

    bool Accepted() const { return accepted_; }

private:
    std::unique_ptr<rt::TFileStream> file_;
    rt::TMemoryStream payload_;
    bool accepted_ = false;
};
