#include "foundation/streams/qpxinifile.h"

#include "runtime/sysutils.h"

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
    // The content as it would be written back: sections of the same name stay apart and in order.
    rt::TStringList content;
    GetStrings(content);

    TUpdateScope update(lines);
    lines.Clear();
    const std::string header = "[" + section + "]";
    int index = 0;
    while (index < content.Count() && rt::AnsiCompareText(content.Get(index), header) != 0)
        ++index;
    for (++index; index < content.Count(); ++index) {
        std::string line = content.Get(index);
        if (line.empty())
            continue;
        if (rt::TrimLeft(line).compare(0, 1, "[") == 0)
            break;
        lines.Add(line);
    }
}
