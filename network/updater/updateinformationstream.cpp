#include "network/updater/updateinformationstream.h"

#include "network/updater/xmlpullparser.h"
#include "runtime/text/sysutils.h"

#include <memory>

namespace {

using TAttributes = TXmlPullParser::TAttributes;

std::string Attribute(const TAttributes& attributes, const char* name)
{
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value;
    return {};
}

int32_t Integer(const std::string& text)
{
    return rt::StrToIntDef(rt::Trim(text), 0);
}

bool Boolean(const std::string& text)
{
    return rt::SameText(text, "true");
}

// The item property behind each attribute (names compared in lower case); "isonline" only
// ever sets the file type to HTTP.
using TItem = TSoftwareComponentItem;
using TText = const std::string&;
using TAttributeSetter = void (*)(TItem& item, TText value);
const std::pair<const char*, TAttributeSetter> AttributeSetters[] = {
    {"name", [](TItem& i, TText v) { i.Name = v; }},
    {"guid", [](TItem& i, TText v) { i.GUID = v; }},
    {"updatefilename", [](TItem& i, TText v) { i.UpdateFileName = v; }},
    {"destinationpath", [](TItem& i, TText v) { i.DestinationPath = v; }},
    {"version", [](TItem& i, TText v) { i.Version = Integer(v); }},
    {"downloadsize", [](TItem& i, TText v) { i.DownloadSize = Integer(v); }},
    {"installedsize", [](TItem& i, TText v) { i.InstalledSize = Integer(v); }},
    {"scriptfilename", [](TItem& i, TText v) { i.ScriptFileName = v; }},
    {"hidecomponent", [](TItem& i, TText v) { i.Hidden = Boolean(v); }},
    {"updateonly", [](TItem& i, TText v) { i.UpdateOnly = Boolean(v); }},
    {"forceupdate", [](TItem& i, TText v) { i.ForceUpdate = Boolean(v); }},
    {"forcepath", [](TItem& i, TText v) { i.ForcePath = Boolean(v); }},
    {"language", [](TItem& i, TText v) { i.Language = v; }},
    {"parentguid", [](TItem& i, TText v) { i.ItemParent.GUID = v; }},
    {"updatelocation", [](TItem& i, TText v) { i.SetUpdateLocation(v); }},
    {"minbuildversion", [](TItem& i, TText v) { i.MinBuildNumber = Integer(v); }},
    {"maxbuildversion", [](TItem& i, TText v) { i.MaxBuildNumber = Integer(v); }},
    {"requirereboot", [](TItem& i, TText v) { i.RequireReboot = Boolean(v); }},
    {"requireapprestart", [](TItem& i, TText v) { i.RequireApplicationRestart = Boolean(v); }},
    {"newupdatepath", [](TItem& i, TText v) { i.NewUpdateInformationPath = v; }},
    {"newupdatefile", [](TItem& i, TText v) { i.NewUpdateInformationFile = v; }},
    {"parameters", [](TItem& i, TText v) { i.Parameters = v; }},
    {"baseversiondisplay", [](TItem& i, TText v) { i.BaseVersionDisplay = v; }},
    {"displaymode", [](TItem& i, TText v) { i.DisplayMode = v; }},
    {"changeonrestart", [](TItem& i, TText v) { i.ChangeOnRestart = Boolean(v); }},
    {"rsasignatureaddress", [](TItem& i, TText v) { i.SetRSASignatureAddress(v); }},
    {"rsasignaturefile", [](TItem& i, TText v) { i.RSASignatureFile = v; }},
    {"expirationdate", [](TItem& i, TText v) { i.ExpirationDate = Integer(v); }},
    {"nouserprompt", [](TItem& i, TText v) { i.NoUserPrompt = Boolean(v); }},
    {"notshared", [](TItem& i, TText v) { i.NotShared = Boolean(v); }},
    {"isonline",
     [](TItem& i, TText v) {
         if (Boolean(v))
             i.SetUpdateFileType(ufHttp);
     }},
};

class TItemReader {
public:
    TItemReader(const std::string& language) : language_(language) {}

    void ApplyAttributes(const TAttributes& attributes, TSoftwareComponentItem& item)
    {
        for (const auto& [rawName, value] : attributes) {
            const std::string name = rt::LowerCase(rawName);
            for (const auto& [known, setter] : AttributeSetters)
                if (name == known) {
                    setter(item, value);
                    break;
                }
        }
    }

    // Children count only as empty-element tags, named exactly.
    void ApplyChild(const std::string& element, const TAttributes& attributes,
                    TSoftwareComponentItem& item)
    {
        if (element == "Dependencies") {
            item.Dependencies.Add(Attribute(attributes, "GUID"));
        } else if (element == "Conflicts") {
            item.Conflicts.Add(Attribute(attributes, "GUID"));
        } else if (element == "Application") {
            TApplicationVersion* entry = item.Applications.Add(Attribute(attributes, "GUID"));
            const std::string low = Attribute(attributes, "MinVersion");
            const std::string high = Attribute(attributes, "MaxVersion");
            if (!low.empty())
                entry->MinVersion = Integer(low);
            if (!high.empty())
                entry->MaxVersion = Integer(high);
        } else if (element == "Description") {
            SetLanguageText(item.Description, attributes, "String");
        } else if (element == "InformationUrl") {
            SetLanguageText(item.InformationUrl, attributes, "Url");
        } else if (element == "DisplayName") {
            SetLanguageText(item.DisplayName, attributes, "String");
        } else if (element == "RegisterDll") {
            item.RegisterDllList.push_back(Attribute(attributes, "FileName"));
        } else if (element == "FileDependencies") {
            item.FileDependenciesList.push_back(
                {Attribute(attributes, "FileName"), Integer(Attribute(attributes, "MinVersion"))});
        } else if (element == "InstalledFiles") {
            item.InstalledFileList.Add(Attribute(attributes, "FileName"));
        }
    }

private:
    // The stream's own language wins over a neutral text; among neutral texts the first.
    void SetLanguageText(std::string& target, const TAttributes& attributes, const char* valueName)
    {
        const std::string language = Attribute(attributes, "Language");
        if (!language.empty()) {
            if (language == language_)
                target = Attribute(attributes, valueName);
        } else if (target.empty()) {
            target = Attribute(attributes, valueName);
        }
    }

    const std::string& language_;
};

enum TBlock { bkNone, bkComponents, bkSoftware };

class TDocumentReader {
public:
    TDocumentReader(TSoftwareComponentList& list, const TUpdateInformationStream& stream,
                    const std::string& text)
        : list_(list), stream_(stream), items_(stream.Language()), parser_(text)
    {
    }

    // Blocks are found at any depth; the elements around them are not looked at.
    void Read()
    {
        TBlock block = bkNone;
        for (TXmlPartType part; (part = parser_.Next()) != xpEnd;) {
            const std::string name = rt::LowerCase(parser_.Name());
            if (part == xpStartTag && name == "components") {
                block = bkComponents;
            } else if (part == xpStartTag && name == "softwareupdates") {
                block = bkSoftware;
            } else if (part == xpEndTag) {
                if ((block == bkComponents && name == "components") ||
                    (block == bkSoftware && name == "softwareupdates"))
                    block = bkNone;
            } else if ((block == bkComponents && name == "component") ||
                       (block == bkSoftware && name == "software")) {
                ReadItem(name, part == xpEmptyTag, block == bkSoftware);
            }
        }
    }

private:
    // The parser stands on the item's tag; an item ends at its end tag or at the end of the
    // text (a fault included).
    void ReadItem(const std::string& element, bool empty, bool software)
    {
        auto item = std::make_unique<TSoftwareComponentItem>();
        item->SoftwareUpdate = software;
        items_.ApplyAttributes(parser_.Attributes(), *item);
        if (!empty) {
            for (TXmlPartType part; (part = parser_.Next()) != xpEnd;) {
                if (part == xpEndTag && rt::SameText(parser_.Name(), element))
                    break;
                if (part == xpEmptyTag)
                    items_.ApplyChild(parser_.Name(), parser_.Attributes(), *item);
            }
        }
        if (stream_.LanguageFilter && !item->Language.empty() &&
            !rt::SameText(item->Language, stream_.Language()))
            return;
        list_.Add(std::move(item));
    }

    TSoftwareComponentList& list_;
    const TUpdateInformationStream& stream_;
    TItemReader items_;
    TXmlPullParser parser_;
};

void WriteText(rt::TStream& stream, const std::string& text)
{
    if (!text.empty())
        stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

std::string BoolText(bool value)
{
    return value ? "true" : "false";
}

bool Selected(const TSoftwareComponentItem& item, bool includeNotShared)
{
    if (item.NotShared && !includeNotShared)
        return false;
    if (item.NewStatus == usInstall && !item.SoftwareUpdate)
        return true;
    return (item.CurrentStatus == usInstall ||
            item.CurrentStatus == usInstalledNewVersionNotAvailable ||
            item.CurrentStatus == usNewVersionAvailable) &&
           item.NewStatus != usNotInstalled;
}

std::string ItemText(const TSoftwareComponentItem& item)
{
    std::string text = "\t<component\r\n";
    auto attribute = [&](const char* name, const std::string& value) {
        text += std::string("\t\t") + name + "=\t\t\t\"" + EscapeXmlValue(value) + "\"\r\n";
    };
    attribute("name", item.Name);
    attribute("guid", item.GUID);
    attribute("updatefilename", item.UpdateFileName);
    attribute("destinationpath", item.DestinationPath);
    attribute("language", item.Language);
    attribute("version", std::to_string(item.Version));
    attribute("baseversiondisplay", item.BaseVersionDisplay);
    attribute("downloadsize", std::to_string(item.DownloadSize));
    attribute("installedsize", std::to_string(item.InstalledSize));
    attribute("scriptfilename", item.ScriptFileName);
    attribute("parentguid", item.ItemParent.GUID);
    attribute("hidecomponent", BoolText(item.Hidden));
    attribute("updateonly", BoolText(item.UpdateOnly));
    attribute("forcepath", BoolText(item.ForcePath));
    attribute("forceupdate", BoolText(item.ForceUpdate));
    attribute("updatelocation", item.UpdateLocation());
    attribute("requirereboot", BoolText(item.RequireReboot));
    attribute("requireapprestart", BoolText(item.RequireApplicationRestart));
    attribute("changeonrestart", BoolText(item.ChangeOnRestart));
    attribute("parameters", item.Parameters);
    attribute("displaymode", item.DisplayMode);
    attribute("rsasignatureaddress", item.RSASignatureAddress());
    attribute("rsasignaturefile", item.RSASignatureFile);
    text += "\t>\r\n";
    auto child = [&](const char* element, const char* name, const std::string& value) {
        text += std::string("\t\t<") + element + "\t\t\t" + name + "=\t\t\t\"" +
                EscapeXmlValue(value) + "\"/>\r\n";
    };
    for (int i = 0; i < item.Dependencies.Count(); ++i)
        child("Dependencies", "GUID", item.Dependencies[i].GUID);
    for (int i = 0; i < item.Conflicts.Count(); ++i)
        child("Conflicts", "GUID", item.Conflicts[i].GUID);
    for (int i = 0; i < item.Applications.Count(); ++i)
        child("Application", "GUID", item.Applications.Get(i)->GUID);
    for (const std::string& dll : item.RegisterDllList)
        child("RegisterDll", "FileName", dll);
    for (const TFileDependencies& dependency : item.FileDependenciesList)
        text += "\t\t<FileDependencies\t\t\tFileName=\t\t\t\"" +
                EscapeXmlValue(dependency.FileName) + "\"\tMinVersion=\"" +
                std::to_string(dependency.MinVersion) + "\"/>\r\n";
    for (const std::string& file : item.InstalledFileList.Lines())
        child("InstalledFiles", "FileName", file);
    child("Description", "String", item.Description);
    child("DisplayName", "String", item.DisplayName);
    child("InformationUrl", "Url", item.InformationUrl);
    text += "\t</component>\r\n";
    return text;
}

} // namespace

std::string EscapeXmlValue(const std::string& text)
{
    std::string answer;
    answer.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            answer += "&amp;";
            break;
        case '<':
            answer += "&lt;";
            break;
        case '>':
            answer += "&gt;";
            break;
        case '"':
            answer += "&quot;";
            break;
        // A reader turns these into blanks inside an attribute value unless they are
        // character references.
        case '\t':
            answer += "&#9;";
            break;
        case '\r':
            answer += "&#13;";
            break;
        case '\n':
            answer += "&#10;";
            break;
        default:
            answer += c;
        }
    }
    return answer;
}

void TUpdateInformationStream::Load(TSoftwareComponentList& list)
{
    list.Clear();
    std::string text(static_cast<size_t>(stream_->Size()), '\0');
    stream_->SetPosition(0);
    if (!text.empty())
        stream_->ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    if (text.empty())
        return;
    TDocumentReader(list, *this, text).Read();
}

void TUpdateInformationStream::Save(TSoftwareComponentList& list, bool includeNotShared)
{
    std::string text = "<softwarecomponentupdate>\r\n  <components>";
    bool any = false;
    for (int i = 0; i < list.Count(); ++i) {
        if (!Selected(*list.Items(i), includeNotShared))
            continue;
        text += ItemText(*list.Items(i));
        any = true;
    }
    stream_->SetSize(0);
    stream_->SetPosition(0);
    if (!any)
        return;
    text += "  </components>\r\n</softwarecomponentupdate>";
    WriteText(*stream_, text);
}
