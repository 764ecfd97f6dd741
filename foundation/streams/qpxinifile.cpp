#include "foundation/streams/qpxinifile.h"

#include "runtime/text/sysutils.h"

namespace {

// Holds the list's change notifications back until the end of the scope.
class TUpdateScope {
public:
    explicit TUpdateScope(rt::TStrings& list) : list_(list) { list_.BeginUpdate(); }
    ~TUpdateScope() { list_.EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    rt::TStrings& list_;
};

} // namespace

TQPXIniFile::TQPXIniFile(rt::TStream& stream) : rt::TMemIniFile(std::string())
{
    rt::TStringList text;
    text.LoadFromStream(stream);
    SetStrings(text);
}

void TQPXIniFile::ReadRawSection(const std::string& section, rt::TStrings& lines)
{
    TQPXRawSectionReader(*this).Read(section, lines);
}

bool TQPXRawSectionReader::TLineLess::operator()(const std::string& a, const std::string& b) const
{
    return rt::AnsiCompareText(a, b) < 0;
}

TQPXRawSectionReader::TQPXRawSectionReader(const TQPXIniFile& file)
{
    // The content as it would be written back: sections of the same name stay apart and in order.
    file.GetStrings(content_);
    for (int index = 0; index < content_.Count(); ++index)
        firstLine_.emplace(content_.Get(index), index);
}

void TQPXRawSectionReader::Read(const std::string& section, rt::TStrings& lines) const
{
    TUpdateScope update(lines);
    lines.Clear();
    const auto header = firstLine_.find("[" + section + "]");
    if (header == firstLine_.end())
        return;
    for (int index = header->second + 1; index < content_.Count(); ++index) {
        std::string line = content_.Get(index);
        if (line.empty())
            continue;
        if (rt::TrimLeft(line).compare(0, 1, "[") == 0)
            break;
        lines.Add(line);
    }
}
