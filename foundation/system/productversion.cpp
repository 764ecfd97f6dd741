#include "foundation/system/productversion.h"

#include "foundation/files/filetools.h"
#include "foundation/system/versioninfo.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <atomic>
#include <memory>

namespace {

std::unique_ptr<TVeltraneVersionInfo> processRecord;
std::atomic<bool> runningRecordUnread{false};

int32_t DigitsValue(const std::string& digits, size_t pos, size_t count)
{
    if (pos >= digits.size())
        return 0;
    return rt::StrToIntDef(digits.substr(pos, count), 0);
}

std::string RemoveDots(const std::string& text)
{
    std::string result;
    for (char ch : text)
        if (ch != '.')
            result += ch;
    return result;
}

} // namespace

TBuildParts ParseBuildNumber(const std::string& Text)
{
    TBuildParts parts;
    int32_t value = 0;
    if (!rt::TryStrToInt(Text, value))
        return parts;
    if (value <= 100000000) {
        parts.Build = value;
        return parts;
    }
    // Taken from the number rather than the text, so that blanks or a sign before it do not shift
    // the digits.
    const std::string digits = rt::IntToStr(value);
    const size_t majorDigits = digits.size() == 10 ? 2 : 1;
    parts.Major = DigitsValue(digits, 0, majorDigits);
    const std::string packed = digits.substr(majorDigits);
    if (packed.size() <= 8) {
        parts.Minor = DigitsValue(packed, 0, 2);
        parts.Release = DigitsValue(packed, 2, 2);
        parts.Patch = DigitsValue(packed, 4, 1);
        parts.Build = DigitsValue(packed, 5, 3);
    }
    return parts;
}

std::string VersionRecordFileName(const std::string& ModuleFileName)
{
    // No name gives no record: ".rdl" alone would name a file of the current folder.
    return ModuleFileName.empty() ? std::string() : rt::ChangeFileExt(ModuleFileName, ".rdl");
}

TVeltraneVersionInfo::TVeltraneVersionInfo(const std::string& FileName)
{
    const std::string moduleName = FileName.empty() ? GetModuleFileNameLong(true) : FileName;
    // Whatever name it is given: the ".rdl" beside a module of that folder would be read as well.
    if (runningRecordUnread.load() &&
        (FileName.empty() || rt::SameText(rt::ExtractFilePath(FileName),
                                          rt::ExtractFilePath(GetModuleFileNameLong(true)))))
        throw EFileVersionInfoNotFound("The program's folder was refused: no version record is "
                                       "read there.");
    const std::string replacement = VersionRecordFileName(moduleName);
    TFileVersionInfo info(!replacement.empty() && rt::FileExists(replacement) ? replacement
                                                                              : moduleName);

    CompanyName = info.GetValue("CompanyName");
    FileDescription = info.GetValue("FileDescription");
    InternalName = info.GetValue("InternalName");
    LegalCopyright = info.GetValue("LegalCopyright");
    OriginalFileName = info.GetValue("OriginalFileName");
    ProductName = info.GetValue("ProductName");
    ProductVersion = info.GetValue("ProductVersion");
    FileVersion = RemoveDots(info.GetValue("FileVersion"));
    BuildNumber = info.GetValue("BuildNumber");

    const size_t firstBlank = ProductVersion.find(' ');
    if (firstBlank != std::string::npos) {
        ProductCode = ProductVersion.substr(0, firstBlank);
        const size_t lastBlank = ProductVersion.rfind(' ');
        if (lastBlank > firstBlank) {
            LanguageCode = ProductVersion.substr(lastBlank + 1, 3);
            const std::string between =
                ProductVersion.substr(firstBlank + 1, lastBlank - firstBlank - 1);
            if (between.size() >= 2)
                VersionText = between;
        }
    }

    BuildParts = ParseBuildNumber(BuildNumber);
    DisplayBuild = BuildParts.Patch > 0
                       ? rt::Format("%0:d.%1:d", {BuildParts.Patch, BuildParts.Build})
                       : rt::IntToStr(BuildParts.Build);
}

TVeltraneVersionInfo* VeltraneVersionInfo()
{
    return processRecord.get();
}

void InitVeltraneVersionInfo()
{
    if (runningRecordUnread.load())
        return;
    processRecord = std::make_unique<TVeltraneVersionInfo>();
}

void DoneVeltraneVersionInfo()
{
    processRecord.reset();
}

void KeepRunningModuleRecordUnread()
{
    runningRecordUnread.store(true);
}

bool RunningModuleRecordUnread()
{
    return runningRecordUnread.load();
}
