// A configuration storage kept as text in a COM stream:
//   [Section] CR LF
//   Name="text" CR LF        (one line per value)
// Lines whose trimmed text starts with "#" or ";", and lines without "=", are comments and stay
// where they are. Value texts: Booleans "-1" / "0", integers decimal, floats in the locale's
// general form, wide strings as UTF-8, binaries as Base64 on one line.
// The storage keeps only the value names and line lengths; it reads a line when asked and
// changes the stream in place, shifting the tail in 4096-byte blocks when a line changes length.
// A text that does not convert to the asked type raises EStreamConfigStorageException; errors
// of the stream itself (EOleSysError) pass through.
#pragma once

#include "config/storages/configstorage.h"
#include "foundation/core/exceptions.h"
#include "runtime/streams/streams.h"

#include <objidl.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TStreamConfigStorage : public TBaseConfigStorageEx {
public:
    // The stream must not be nil. An empty stream gets the header line at once; a stream with
    // content is indexed.
    TStreamConfigStorage(IStream* stream, std::string sectionName);

    const std::string& SectionName() const { return sectionName_; }

    bool ReadBool(const std::string& name, bool& value) override;
    bool ReadFloat(const std::string& name, double& value) override;
    bool ReadInteger(const std::string& name, int32_t& value) override;
    bool ReadBinary(const std::string& name, rt::TStream& stream) override;
    bool ReadString(const std::string& name, std::string& value) override;
    bool WriteBool(const std::string& name, bool value) override;
    bool WriteFloat(const std::string& name, double value) override;
    bool WriteInteger(const std::string& name, int32_t value) override;
    // A nil stream writes an empty value.
    bool WriteBinary(const std::string& name, rt::TStream* stream) override;
    bool WriteString(const std::string& name, const std::string& value) override;
    void DeleteValue(const std::string& name) override;
    bool ReadWideString(const std::string& name, std::wstring& value) override;
    bool WriteWideString(const std::string& name, const std::wstring& value) override;

protected:
    // writeHeader false leaves an empty stream untouched (for storages that never write).
    TStreamConfigStorage(IStream* stream, std::string sectionName, bool writeHeader);

private:
    static constexpr int32_t kBlockSize = 4096;

    struct TLine {
        std::string name; // empty for comments
        int64_t length;   // bytes, CR LF included
    };

    void ParseStream();
    // Index of the line that holds the name (ignoring case), with its offset; -1 when none.
    int FindLine(const std::string& name, int64_t& offset) const;
    std::string ReadLine(int64_t offset);
    // Moves the bytes from `from` to the end of the stream by delta bytes (either direction),
    // resizing the stream.
    void ShiftTail(int64_t from, int64_t delta);
    // A last line without CR LF gets its line end before the stream changes, so that the
    // index, which counts one for it, matches the bytes.
    void CompleteLastLine();
    template <typename Convert> bool ReadConverted(const std::string& name, Convert convert);

    rt::TOleStream stream_;
    std::vector<TLine> lines_;
    std::string sectionName_;
    int64_t dataStart_ = 0; // the header's length; 0 without header
    bool lastLineOpen_ = false;
};

// The same storage for text that is only read (the toolbar's localised texts): every write and
// delete is refused and changes nothing, and an empty stream stays empty.
class TReadOnlyStreamConfigStorage : public TStreamConfigStorage {
public:
    TReadOnlyStreamConfigStorage(IStream* stream, std::string sectionName)
        : TStreamConfigStorage(stream, std::move(sectionName), false)
    {
    }

    bool WriteBool(const std::string&, bool) override { return false; }
    bool WriteFloat(const std::string&, double) override { return false; }
    bool WriteInteger(const std::string&, int32_t) override { return false; }
    bool WriteBinary(const std::string&, rt::TStream*) override { return false; }
    bool WriteString(const std::string&, const std::string&) override { return false; }
    void DeleteValue(const std::string&) override {}
    bool WriteWideString(const std::string&, const std::wstring&) override { return false; }
};
