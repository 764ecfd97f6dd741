// A stream configuration storage on a named stream inside a structured storage (the branding
// package keeps one stream per section). Read-only storages refuse every write.
#pragma once

#include "config/storages/streamstorage.h"
#include "runtime/com/com.h"

#include <objidl.h>

#include <string>

class EStructuredStorageConfigStorageException : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EStructuredStorageConfigStorageException"; }
};

RT_DECLARE_EXCEPTION(EStructuredStorageSectionNotFound, EStructuredStorageConfigStorageException);

class TStructuredStorageConfigStorage : public TStreamConfigStorage {
public:
    // Opens the stream of that name sharing it with other readers and writers; compound files,
    // which give out their streams exclusively only, are asked again for an exclusive stream.
    // A read-only storage whose stream is missing raises EStructuredStorageSectionNotFound;
    // a writable one creates the stream, and a failure raises EOleSysError.
    TStructuredStorageConfigStorage(IStorage* storage, const std::string& streamName,
                                    std::string sectionName, bool readOnly);

    const std::string& StreamName() const { return streamName_; }
    bool ReadOnly() const { return readOnly_; }

    bool WriteBool(const std::string& name, bool value) override;
    bool WriteFloat(const std::string& name, double value) override;
    bool WriteInteger(const std::string& name, int32_t value) override;
    bool WriteBinary(const std::string& name, rt::TStream* stream) override;
    bool WriteString(const std::string& name, const std::string& value) override;
    void DeleteValue(const std::string& name) override;
    bool WriteWideString(const std::string& name, const std::wstring& value) override;

private:
    TStructuredStorageConfigStorage(IStorage* storage, rt::ComPtr<IStream> stream,
                                    const std::string& streamName, std::string sectionName,
                                    bool readOnly);
    static rt::ComPtr<IStream> OpenSectionStream(IStorage* storage, const std::string& streamName,
                                                 bool readOnly);

    rt::ComPtr<IStorage> storage_;
    rt::ComPtr<IStream> stream_;
    std::string streamName_;
    bool readOnly_;
};
