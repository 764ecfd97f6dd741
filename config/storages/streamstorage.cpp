#include "config/storages/streamstorage.h"

#include "config/storages/valuetext.h"
#include "foundation/core/stringtools.h"
#include "runtime/text/sysutils.h"

#include <algorithm>
#include <vector>

namespace {

const char kLineEnd[] = "\r\n";

std::string HeaderOf(const std::string& sectionName)
{
    return "[" + sectionName + "]\r\n";
}

bool IsComment(const std::string& line)
{
    const std::string trimmed = rt::Trim(line);
    return !trimmed.empty() && (trimmed[0] == '#' || trimmed[0] == ';');
}

} // namespace

TStreamConfigStorage::TStreamConfigStorage(IStream* stream, std::string sectionName)
    : TStreamConfigStorage(stream, std::move(sectionName), true)
{
}

TStreamConfigStorage::TStreamConfigStorage(IStream* stream, std::string sectionName,
                                           bool writeHeader)
    : stream_(stream), sectionName_(std::move(sectionName))
{
    if (stream == nullptr)
        throw rt::EInvalidPointer("A stream configuration storage needs a stream");
    STATSTG stat{};
    rt::OleCheck(stream->Stat(&stat, STATFLAG_NONAME),
                 "Reading the size of the configuration stream");
    if (stat.cbSize.QuadPart == 0) {
        if (!writeHeader)
            return;
        const std::string header = HeaderOf(sectionName_);
        stream_.SetPosition(0);
        stream_.WriteBuffer(header.data(), static_cast<int32_t>(header.size()));
        dataStart_ = static_cast<int64_t>(header.size());
    } else {
        ParseStream();
    }
}

// --- index ------------------------------------------------------------------------------------

void TStreamConfigStorage::ParseStream()
{
    bool firstLine = true;
    auto addLine = [&](const std::string& line) {
        if (firstLine) {
            firstLine = false;
            if (!line.empty() && line.front() == '[' && line.back() == ']') {
                // Offsets follow the header as found, whatever section name it carries.
                dataStart_ = static_cast<int64_t>(line.size()) + 2;
                return;
            }
        }
        // Empty lines do not belong in the text, but they take up bytes: they are kept as
        // comments so that the offsets stay right.
        const size_t equals = line.find('=');
        std::string name =
            IsComment(line) || equals == std::string::npos ? std::string() : line.substr(0, equals);
        lines_.push_back({std::move(name), static_cast<int64_t>(line.size()) + 2});
    };

    std::string carry;
    std::vector<char> block(kBlockSize);
    stream_.SetPosition(0);
    // Where the search for the next CR LF goes on: a long line spans many blocks, and searching
    // it from its start again for each would take time quadratic in its length.
    size_t searchFrom = 0;
    for (;;) {
        const int32_t count = stream_.Read(block.data(), kBlockSize);
        if (count <= 0)
            break;
        carry.append(block.data(), static_cast<size_t>(count));
        size_t start = 0;
        for (size_t end; (end = carry.find(kLineEnd, searchFrom)) != std::string::npos;
             start = searchFrom = end + 2)
            addLine(carry.substr(start, end - start));
        carry.erase(0, start);
        // A CR at the end may begin a CR LF that the next block completes.
        searchFrom = carry.empty() ? 0 : carry.size() - 1;
    }
    if (!carry.empty()) {
        // Only a line ended by CR LF can be the header.
        firstLine = false;
        addLine(carry);
        lastLineOpen_ = true;
    }
}

int TStreamConfigStorage::FindLine(const std::string& name, int64_t& offset) const
{
    offset = dataStart_;
    if (name.empty())
        return -1;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (rt::SameText(lines_[i].name, name))
            return static_cast<int>(i);
        offset += lines_[i].length;
    }
    return -1;
}

std::string TStreamConfigStorage::ReadLine(int64_t offset)
{
    // Read in small chunks up to CR LF or the end of the stream.
    std::string line;
    char chunk[100];
    stream_.SetPosition(offset);
    for (;;) {
        const int32_t count = stream_.Read(chunk, sizeof chunk);
        if (count <= 0)
            break;
        const size_t searchFrom = line.empty() ? 0 : line.size() - 1;
        line.append(chunk, static_cast<size_t>(count));
        const size_t end = line.find(kLineEnd, searchFrom);
        if (end != std::string::npos) {
            line.resize(end);
            return line;
        }
    }
    return line;
}

void TStreamConfigStorage::CompleteLastLine()
{
    if (!lastLineOpen_)
        return;
    stream_.Seek(int64_t(0), rt::soEnd);
    stream_.WriteBuffer(kLineEnd, 2);
    lastLineOpen_ = false;
}

void TStreamConfigStorage::ShiftTail(int64_t from, int64_t delta)
{
    const int64_t size = stream_.Size();
    std::vector<char> block(kBlockSize);
    if (delta > 0) {
        // Towards the end: grow first, then move the last block first.
        stream_.SetSize(size + delta);
        for (int64_t end = size; end > from;) {
            const auto count = static_cast<int32_t>(std::min<int64_t>(kBlockSize, end - from));
            end -= count;
            stream_.SetPosition(end);
            stream_.ReadBuffer(block.data(), count);
            stream_.SetPosition(end + delta);
            stream_.WriteBuffer(block.data(), count);
        }
    } else if (delta < 0) {
        // Towards the start: the first block first, then shrink.
        for (int64_t start = from; start < size;) {
            const auto count = static_cast<int32_t>(std::min<int64_t>(kBlockSize, size - start));
            stream_.SetPosition(start);
            stream_.ReadBuffer(block.data(), count);
            stream_.SetPosition(start + delta);
            stream_.WriteBuffer(block.data(), count);
            start += count;
        }
        stream_.SetSize(size + delta);
    }
}

// --- reads ------------------------------------------------------------------------------------

bool TStreamConfigStorage::ReadString(const std::string& name, std::string& value)
{
    int64_t offset = 0;
    if (FindLine(name, offset) < 0)
        return false;
    const std::string line = ReadLine(offset);
    const size_t equals = line.find('=');
    const std::string text = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    // The quotes around the text are dropped unchecked.
    value = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    return true;
}

template <typename Convert>
bool TStreamConfigStorage::ReadConverted(const std::string& name, Convert convert)
{
    std::string text;
    if (!ReadString(name, text))
        return false;
    try {
        convert(text);
    } catch (const rt::Exception& e) {
        throw EStreamConfigStorageException(
            rt::Format("Could not read %s (%s; %s)", {name, e.ClassName(), e.Message()}));
    }
    return true;
}

bool TStreamConfigStorage::ReadBool(const std::string& name, bool& value)
{
    return ReadConverted(name, [&](const std::string& text) { value = StrToBool(text); });
}

bool TStreamConfigStorage::ReadInteger(const std::string& name, int32_t& value)
{
    return ReadConverted(name, [&](const std::string& text) { value = rt::StrToInt(text); });
}

bool TStreamConfigStorage::ReadFloat(const std::string& name, double& value)
{
    return ReadConverted(name, [&](const std::string& text) { value = rt::StrToFloat(text); });
}

bool TStreamConfigStorage::ReadBinary(const std::string& name, rt::TStream& stream)
{
    return ReadConverted(name, [&](const std::string& text) { Base64ToStream(text, stream); });
}

bool TStreamConfigStorage::ReadWideString(const std::string& name, std::wstring& value)
{
    return ReadConverted(name, [&](const std::string& text) { value = Utf8TextToWide(text); });
}

// --- writes -----------------------------------------------------------------------------------

bool TStreamConfigStorage::WriteString(const std::string& name, const std::string& value)
{
    const std::string line = rt::Format("%s=\"%s\"\r\n", {name, value});
    const auto length = static_cast<int64_t>(line.size());
    CompleteLastLine();
    int64_t offset = 0;
    const int index = FindLine(name, offset);
    if (index < 0) {
        stream_.Seek(int64_t(0), rt::soEnd);
        stream_.WriteBuffer(line.data(), static_cast<int32_t>(line.size()));
        lines_.push_back({name, length});
        return true;
    }
    TLine& entry = lines_[static_cast<size_t>(index)];
    ShiftTail(offset + entry.length, length - entry.length);
    stream_.SetPosition(offset);
    stream_.WriteBuffer(line.data(), static_cast<int32_t>(line.size()));
    entry.length = length;
    return true;
}

bool TStreamConfigStorage::WriteBool(const std::string& name, bool value)
{
    return WriteString(name, value ? "-1" : "0");
}

bool TStreamConfigStorage::WriteInteger(const std::string& name, int32_t value)
{
    return WriteString(name, rt::IntToStr(value));
}

bool TStreamConfigStorage::WriteFloat(const std::string& name, double value)
{
    return WriteString(name, rt::FloatToStr(value));
}

bool TStreamConfigStorage::WriteBinary(const std::string& name, rt::TStream* stream)
{
    return WriteString(name, StreamToBase64(stream));
}

bool TStreamConfigStorage::WriteWideString(const std::string& name, const std::wstring& value)
{
    return WriteString(name, WideToUtf8Text(value));
}

void TStreamConfigStorage::DeleteValue(const std::string& name)
{
    int64_t offset = 0;
    const int index = FindLine(name, offset);
    if (index < 0)
        return;
    CompleteLastLine();
    const int64_t length = lines_[static_cast<size_t>(index)].length;
    ShiftTail(offset + length, -length);
    lines_.erase(lines_.begin() + index);
}
