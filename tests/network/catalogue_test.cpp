// The component catalogue, its XML reader and writer, and the tools the update check uses.
#include "foundation/streams/persistentfilers.h"
#include "foundation/system/versioninfo.h"
#include "network/updater/softwareupdatertools.h"
#include "network/updater/updateinformationstream.h"
#include "network/updater/xmlpullparser.h"
#include "tests/network/networktest.h"
#include "tests/network/updatertest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

namespace catalogue_test {

namespace {

const std::string G1 = "{11111111-0000-0000-0000-000000000001}";
const std::string G2 = "{22222222-0000-0000-0000-000000000002}";
const std::string G3 = "{33333333-0000-0000-0000-000000000003}";

TSoftwareComponentItem* NewItem(TSoftwareComponentList& list, const std::string& guid,
                                int version = 1)
{
    auto* item = new TSoftwareComponentItem;
    item->GUID = guid;
    item->Version = version;
    list.Add(item);
    return item;
}

} // namespace

TEST(Catalogue, AnItemStreamsItsPublishedPropertiesInOrder)
{
    TSoftwareComponentList list(true);
    list.Address = "http://updates.example/base/";
    TSoftwareComponentItem* item = NewItem(list, G1, 120);
    item->Name = "Nexora";
    item->MinBuildNumber = 90;
    item->DisplayName = "Nexora 2.1";
    item->Description = "Finds";
    item->Dependencies.Add(G3);
    item->Dependencies.Add(G2);
    item->RegisterDllList = {"z.dll", "a.dll"};
    item->InstalledFileList.Add("b.txt");
    item->InstalledFileList.Add("a.txt");
    item->ItemParent.GUID = G2;
    item->CurrentStatus = usNewVersionAvailable;
    item->SoftwareUpdate = true;
    item->SetUpdateFileType(ufHttp);
    item->ExpirationDate = 40000.5;
    item->RSASignatureFile = "build.sig";
    item->Applications.Add(G2);
    item->FileDependenciesList.push_back({"x.dll", 1});

    rt::TMemoryStream stream;
    SavePersistentToStream(*item, stream);
    const std::string bytes(static_cast<const char*>(stream.Memory()),
                            static_cast<size_t>(stream.Size()));
    // A list of name-value pairs: "Name" first, then the others in declaration order; empty
    // texts are left out, the lists go as their "Strings", the fallbacks as their getters answer.
    EXPECT_EQ(bytes.substr(0, 14), std::string("\x01\x04Name\x06\x06Nexora", 14));
    size_t last = 0;
    for (const char* name :
         {"GUID", "Version", "MinBuildNumber", "MaxBuildNumber", "DisplayName", "Description",
          "Dependencies.Strings", "RegisterDllList.Strings", "InstalledFileList.Strings",
          "ItemParent.GUID", "CurrentStatus", "NewStatus", "SoftwareUpdate", "UpdateLocation",
          "UpdateFileType", "ExpirationDate", "RSASignatureAddress", "RSASignatureFile"}) {
        const size_t at = bytes.find(name, last);
        EXPECT_NE(at, std::string::npos) << name;
        last = at == std::string::npos ? last : at;
    }
    for (const char* absent : {"Applications", "FileDependencies", "Conflicts", "Parameters"})
        EXPECT_EQ(bytes.find(absent), std::string::npos) << absent;

    TSoftwareComponentItem back;
    LoadPersistentFromStream(back, stream, true);
    EXPECT_EQ(back.Name, "Nexora");
    EXPECT_EQ(back.GUID, G1);
    EXPECT_EQ(back.Version, 120);
    EXPECT_EQ(back.MinBuildNumber, 90);
    EXPECT_EQ(back.DisplayName, "Nexora 2.1");
    EXPECT_EQ(back.Description, "Finds");
    ASSERT_EQ(back.Dependencies.Count(), 2);
    EXPECT_EQ(back.Dependencies[0].GUID, G2);
    EXPECT_EQ(back.Dependencies[1].GUID, G3);
    EXPECT_EQ(back.RegisterDllList, (std::vector<std::string>{"z.dll", "a.dll"}));
    EXPECT_EQ(back.InstalledFileList.Lines(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(back.ItemParent.GUID, G2);
    EXPECT_EQ(back.CurrentStatus, usNewVersionAvailable);
    EXPECT_EQ(back.NewStatus, usNone);
    EXPECT_TRUE(back.SoftwareUpdate);
    EXPECT_EQ(back.UpdateLocation(), "http://updates.example/base/");
    EXPECT_EQ(back.RSASignatureAddress(), "http://updates.example/base/");
    EXPECT_EQ(back.UpdateFileType(), ufHttp);
    EXPECT_EQ(back.ExpirationDate, 40000.5);
    EXPECT_EQ(back.RSASignatureFile, "build.sig");
    EXPECT_EQ(back.Applications.Count(), 0);
    EXPECT_TRUE(back.FileDependenciesList.empty());
}

TEST(Catalogue, SaveAndLoadKeepTheWrittenProperties)
{
    TComScope com;
    TSoftwareComponentList list(true);
    list.Address = "http://updates.example/base/";
    TSoftwareComponentItem* item = NewItem(list, G1, 7);
    item->Name = "Indexer \"fast\" <&> edition";
    item->UpdateFileName = "indexer.exe";
    item->DestinationPath = "C:\\Program Files\\Indexer";
    item->Language = "deu";
    item->BaseVersionDisplay = "2.1";
    item->DownloadSize = 1200;
    item->InstalledSize = 3400;
    item->ItemParent.GUID = G3;
    item->Hidden = true;
    item->ForcePath = true;
    item->RequireReboot = true;
    item->Parameters = "/S /D=\"x\"";
    item->RSASignatureFile = "indexer.sig";
    item->Description = "Finds & shows";
    item->DisplayName = "Indexer";
    item->InformationUrl = "http://example/info?a=1&b=2";
    item->Dependencies.Add(G2);
    item->Conflicts.Add(G3);
    item->Applications.Add(G2)->MinVersion = 5;
    item->RegisterDllList = {"a.dll", "b.dll"};
    item->FileDependenciesList.push_back({"*CommonFilesDir*x.dll", 65538});
    item->InstalledFileList.Add("z.txt");
    item->InstalledFileList.Add("a.txt");
    item->NewStatus = usInstall;

    rt::TStringStream stream;
    TUpdateInformationStream(stream, "deu").Save(list, false);
    const std::string xml = stream.DataString();
    EXPECT_EQ(xml.rfind("<softwarecomponentupdate>\r\n  <components>\t<component\r\n", 0), 0u);
    EXPECT_NE(xml.find("\t\tname=\t\t\t\"Indexer &quot;fast&quot; &lt;&amp;&gt; edition\"\r\n"),
              std::string::npos);
    EXPECT_NE(xml.find("\t\t<FileDependencies\t\t\tFileName=\t\t\t\"*CommonFilesDir*x.dll\"\t"
                       "MinVersion=\"65538\"/>\r\n"),
              std::string::npos);
    const std::string end = "\t</component>\r\n  </components>\r\n</softwarecomponentupdate>";
    EXPECT_EQ(xml.substr(xml.size() - end.size()), end);

    TSoftwareComponentList loaded(true);
    LoadXml(xml, loaded, "deu");
    ASSERT_EQ(loaded.Count(), 1);
    const TSoftwareComponentItem& back = *loaded.Items(0);
    EXPECT_EQ(back.Name, item->Name);
    EXPECT_EQ(back.GUID, G1);
    EXPECT_EQ(back.Version, 7);
    EXPECT_EQ(back.UpdateFileName, "indexer.exe");
    EXPECT_EQ(back.DestinationPath, item->DestinationPath);
    EXPECT_EQ(back.Language, "deu");
    EXPECT_EQ(back.BaseVersionDisplay, "2.1");
    EXPECT_EQ(back.DownloadSize, 1200);
    EXPECT_EQ(back.InstalledSize, 3400);
    EXPECT_EQ(back.ItemParent.GUID, G3);
    EXPECT_TRUE(back.Hidden);
    EXPECT_TRUE(back.ForcePath);
    EXPECT_TRUE(back.RequireReboot);
    EXPECT_FALSE(back.UpdateOnly);
    EXPECT_EQ(back.Parameters, item->Parameters);
    EXPECT_EQ(back.UpdateLocation(), "http://updates.example/base/"); // the getter's answer
    EXPECT_EQ(back.RSASignatureAddress(), "http://updates.example/base/");
    EXPECT_EQ(back.RSASignatureFile, "indexer.sig");
    EXPECT_EQ(back.Description, "Finds & shows");
    EXPECT_EQ(back.DisplayName, "Indexer");
    EXPECT_EQ(back.InformationUrl, item->InformationUrl);
    ASSERT_EQ(back.Dependencies.Count(), 1);
    EXPECT_EQ(back.Dependencies[0].GUID, G2);
    ASSERT_EQ(back.Conflicts.Count(), 1);
    ASSERT_EQ(back.Applications.Count(), 1);
    EXPECT_EQ(back.Applications.Get(0)->MinVersion, 0); // bounds are not written
    EXPECT_EQ(back.RegisterDllList, (std::vector<std::string>{"a.dll", "b.dll"}));
    ASSERT_EQ(back.FileDependenciesList.size(), 1u);
    EXPECT_EQ(back.FileDependenciesList[0].MinVersion, 65538);
    EXPECT_EQ(back.InstalledFileList.Lines(), (std::vector<std::string>{"a.txt", "z.txt"}));
    EXPECT_FALSE(back.SoftwareUpdate);
    EXPECT_EQ(back.ExpirationDate, TSoftwareComponentItem::DefaultExpirationDate);
}

// A value saved and loaded again comes back unchanged, in an attribute of the item and of a
// child line; what older writers wrote without references still reads as before.
TEST(Catalogue, SavedValuesComeBackUnchanged)
{
    TComScope com;
    struct TCase {
        std::string value, written;
    } cases[] = {
        {"plain", "plain"},
        {"Indexer \"fast\" <&> edition", "Indexer &quot;fast&quot; &lt;&amp;&gt; edition"},
        {"two\r\nlines\tand a tab", "two&#13;&#10;lines&#9;and a tab"},
    };
    for (const TCase& c : cases) {
        TSoftwareComponentList list(true);
        TSoftwareComponentItem* item = NewItem(list, G1);
        item->Name = c.value;
        item->Description = c.value;
        item->NewStatus = usInstall;
        rt::TStringStream stream;
        TUpdateInformationStream(stream, "enu").Save(list, false);
        const std::string xml = stream.DataString();
        EXPECT_NE(xml.find("\t\tname=\t\t\t\"" + c.written + "\"\r\n"), std::string::npos) << xml;
        EXPECT_NE(xml.find("String=\t\t\t\"" + c.written + "\"/>"), std::string::npos) << xml;
        TSoftwareComponentList loaded(true);
        LoadXml(xml, loaded);
        ASSERT_EQ(loaded.Count(), 1) << c.written;
        EXPECT_EQ(loaded.Items(0)->Name, c.value);
        EXPECT_EQ(loaded.Items(0)->Description, c.value);
    }
    TSoftwareComponentList older(true);
    LoadXml(CatalogueXml(ComponentXml("guid='a' name='two\r\nlines\tand'")), older);
    ASSERT_EQ(older.Count(), 1);
    EXPECT_EQ(older.Items(0)->Name, "two lines and");
}

TEST(Catalogue, SaveSelectsInstalledAndChosenItems)
{
    struct TCase {
        TUpdateStatus current, chosen;
        bool notShared, include, written;
    } cases[] = {
        {usNotInstalled, usInstall, false, false, true},
        {usNotInstalled, usInstall, true, false, false},
        {usNotInstalled, usInstall, true, true, true},
        {usInstall, usNone, false, false, true},
        {usNewVersionAvailable, usNone, false, false, true},
        {usInstalledNewVersionNotAvailable, usNone, false, false, true},
        {usInstall, usNotInstalled, false, false, false},
        {usNotAvailable, usNone, false, false, false},
    };
    for (const TCase& c : cases) {
        TSoftwareComponentList list(true);
        TSoftwareComponentItem* item = NewItem(list, G1);
        item->CurrentStatus = c.current;
        item->NewStatus = c.chosen;
        item->NotShared = c.notShared;
        rt::TStringStream stream("old content");
        TUpdateInformationStream(stream, "enu").Save(list, c.include);
        // Nothing selected leaves nothing at all, not an empty root element.
        EXPECT_EQ(!stream.DataString().empty(), c.written) << c.current << " " << c.chosen;
    }
}

TEST(Catalogue, ReaderFindsBlocksAtAnyDepthAndReadsAttributes)
{
    TComScope com;
    const std::string xml =
        "<outer><x><COMPONENTS>"
        "<Component GUID='" +
        G1 +
        "' Version='12' HideComponent='TRUE' UpdateOnly='yes' "
        "ExpirationDate='abc' isonline='true' unknown='1'/>"
        "<software guid='ignored-outside-its-block'/>"
        "</COMPONENTS></x>"
        "<softwareupdates><SOFTWARE guid='" +
        G2 +
        "' minbuildversion='10' maxbuildversion='20' "
        "newupdatepath='http://new/' newupdatefile='n.ruf' expirationdate='40000' version='x'/>"
        "</softwareupdates>"
        "<component guid='outside-any-block'/></outer>";
    TSoftwareComponentList list(true);
    LoadXml(xml, list);
    ASSERT_EQ(list.Count(), 2);
    const TSoftwareComponentItem& component = *list.Items(0);
    EXPECT_EQ(component.GUID, G1);
    EXPECT_EQ(component.Version, 12);
    EXPECT_TRUE(component.Hidden);
    EXPECT_FALSE(component.UpdateOnly);
    EXPECT_EQ(component.ExpirationDate, 0.0);
    EXPECT_EQ(component.UpdateFileType(), ufHttp);
    EXPECT_FALSE(component.SoftwareUpdate);
    const TSoftwareComponentItem& build = *list.Items(1);
    EXPECT_TRUE(build.SoftwareUpdate);
    EXPECT_EQ(build.MinBuildNumber, 10);
    EXPECT_EQ(build.MaxBuildNumber, 20);
    EXPECT_EQ(build.NewUpdateInformationPath, "http://new/");
    EXPECT_EQ(build.NewUpdateInformationFile, "n.ruf");
    EXPECT_EQ(build.ExpirationDate, 40000.0);
    EXPECT_EQ(build.Version, 0);
    EXPECT_EQ(build.UpdateFileType(), ufUnknown);
}

TEST(Catalogue, ChildElementsAreEmptyTagsWithExactNames)
{
    TComScope com;
    const std::string children =
        "<Dependencies GUID='" + G2 + "'/><Dependencies GUID='" + G2 +
        "'/>"
        "<dependencies GUID='" +
        G3 +
        "'/>" // wrong letter case
        "<Conflicts guid='" +
        G3 +
        "'/>" // attribute name as written
        "<Application GUID='" +
        G3 +
        "' MinVersion='4' MaxVersion=''/>"
        "<RegisterDll FileName='r.dll'>text</RegisterDll>" // not an empty tag
        "<FileDependencies FileName='f.dll' MinVersion='v'/>"
        "<InstalledFiles FileName='b'/><InstalledFiles FileName='a'/><InstalledFiles "
        "FileName='b'/>";
    TSoftwareComponentList list(true);
    LoadXml(CatalogueXml(ComponentXml("guid='" + G1 + "'", children)), list);
    ASSERT_EQ(list.Count(), 1);
    const TSoftwareComponentItem& item = *list.Items(0);
    ASSERT_EQ(item.Dependencies.Count(), 1);
    EXPECT_EQ(item.Dependencies[0].GUID, G2);
    ASSERT_EQ(item.Conflicts.Count(), 1);
    EXPECT_EQ(item.Conflicts[0].GUID, "");
    ASSERT_EQ(item.Applications.Count(), 1);
    EXPECT_EQ(item.Applications.Get(0)->MinVersion, 4);
    EXPECT_EQ(item.Applications.Get(0)->MaxVersion, 0);
    EXPECT_TRUE(item.RegisterDllList.empty());
    ASSERT_EQ(item.FileDependenciesList.size(), 1u);
    EXPECT_EQ(item.FileDependenciesList[0].MinVersion, 0);
    EXPECT_EQ(item.InstalledFileList.Lines(), (std::vector<std::string>{"a", "b"}));
}

// The reader is a pull parser: what came before a fault in the text is kept, and a child written
// as a start and end tag pair is no child (even with nothing between the two tags).
TEST(Catalogue, ItemsBeforeAFaultAreKeptAndTagPairsAreNoChildren)
{
    const std::string xml =
        "<softwarecomponentupdate><components>" + ComponentXml("guid='" + G1 + "'") +
        ComponentXml("guid='" + G2 + "'",
                     "<Description String='pair'></Description><Description String='empty'/>"
                     "<RegisterDll FileName='pair.dll'></RegisterDll>"
                     "<RegisterDll FileName='empty.dll'/>") +
        "<component guid='" + G3 + "' name='never closed";
    TSoftwareComponentList list(true);
    LoadXml(xml, list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->GUID, G1);
    const TSoftwareComponentItem& item = *list.Items(1);
    EXPECT_EQ(item.GUID, G2);
    EXPECT_EQ(item.Description, "empty");
    EXPECT_EQ(item.RegisterDllList, (std::vector<std::string>{"empty.dll"}));

    // An item cut off by the end of the text keeps what it read; the references a value holds.
    TSoftwareComponentList cut(true);
    LoadXml("<components><component guid='a&amp;b&#65;&#x42;&e;'><Dependencies GUID='" + G2 +
                "'/><Conflicts",
            cut);
    ASSERT_EQ(cut.Count(), 1);
    EXPECT_EQ(cut.Items(0)->GUID, "a&bAB&e;");
    EXPECT_EQ(cut.Items(0)->Dependencies.Count(), 1);
}

// A reference ends within ten characters of its "&" ("#x" and eight digits); what looks further
// for its ";" decodes as written. A value of nothing but "&" decodes in time linear in its size:
// 2 MB took 40 s when each "&" searched the rest of the value for a ";", a few milliseconds now.
TEST(Catalogue, AttributeReferencesEndNearTheirAmpersand)
{
    const struct {
        const char* value;
        const char* decoded;
    } cases[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&#x00000041;&#00000066;", "AB"},
        {"&#x000000041;", "&#x000000041;"},
        {"&#000000066;", "&#000000066;"},
        {"&amp and then a long way to;", "&amp and then a long way to;"},
        {"&&&&amp;", "&&&&"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeXmlAttributeValue(c.value), c.decoded) << c.value;

    const std::string ampersands(2 * 1024 * 1024, '&');
    const auto start = std::chrono::steady_clock::now();
    const std::string decoded = DecodeXmlAttributeValue(ampersands + "amp;");
    const auto took = std::chrono::steady_clock::now() - start;
    // The last "&" and "amp;" make one "&"; every other "&" stays as written.
    EXPECT_TRUE(decoded == ampersands) << decoded.size() << " characters";
    EXPECT_LT(took, std::chrono::seconds(2));
}

TEST(Catalogue, LongListsInDescendingOrderAreSortedIn)
{
    TComScope com;
    constexpr int count = 65536;
    std::string children;
    char guid[40];
    for (int i = count - 1; i >= 0; --i) {
        std::snprintf(guid, sizeof(guid), "{%08X-0000-0000-0000-000000000000}", i);
        children += std::string("<Dependencies GUID='") + guid + "'/>";
        children += "<InstalledFiles FileName='f" + std::to_string(100000 + i) + "'/>";
    }
    TSoftwareComponentList list(true);
    LoadXml(CatalogueXml(ComponentXml("guid='" + G1 + "'", children)), list);
    ASSERT_EQ(list.Count(), 1);
    const TSoftwareComponentItem& item = *list.Items(0);
    ASSERT_EQ(item.Dependencies.Count(), count);
    ASSERT_EQ(item.InstalledFileList.Count(), count);
    for (int i = 1; i < count; ++i) {
        ASSERT_LT(item.Dependencies[i - 1].GUID, item.Dependencies[i].GUID);
        ASSERT_LT(item.InstalledFileList[i - 1], item.InstalledFileList[i]);
    }
    EXPECT_EQ(item.Dependencies.IndexOf("{0000ABCD-0000-0000-0000-000000000000}"), 0xABCD);
}

TEST(Catalogue, LanguageRules)
{
    TComScope com;
    struct TCase {
        std::string children;
        std::string description;
    } cases[] = {
        {"<Description String='neutral'/><Description String='own' Language='deu'/>", "own"},
        {"<Description String='own' Language='deu'/><Description String='neutral'/>", "own"},
        {"<Description String='first'/><Description String='second'/>", "first"},
        {"<Description String='other' Language='fra'/>", ""},
        {"<Description String='case' Language='DEU'/>", ""},
    };
    for (const TCase& c : cases) {
        TSoftwareComponentList list(true);
        LoadXml(CatalogueXml(ComponentXml("guid='" + G1 + "'", c.children)), list, "deu");
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Items(0)->Description, c.description) << c.children;
    }
    // The filter keeps items of the stream's language (any case) and neutral ones.
    const std::string xml =
        CatalogueXml(ComponentXml("guid='a' language='DEU'") +
                     ComponentXml("guid='b' language='fra'") + ComponentXml("guid='c'"));
    TSoftwareComponentList filtered(true), unfiltered(true);
    LoadXml(xml, filtered, "deu", true);
    LoadXml(xml, unfiltered, "deu", false);
    ASSERT_EQ(filtered.Count(), 2);
    EXPECT_EQ(filtered.Items(0)->GUID, "a");
    EXPECT_EQ(filtered.Items(1)->GUID, "c");
    EXPECT_EQ(unfiltered.Count(), 3);
}

TEST(Catalogue, ReaderResolvesNoEntitiesOrDocumentTypes)
{
    TComScope com;
    TTestFolder folder;
    WriteBytes(folder.Path() + "secret.txt", "secret");
    const std::string xml = "<?xml version='1.0'?><!DOCTYPE x [<!ENTITY e SYSTEM 'file:///" +
                            folder.Path() + "secret.txt'>]>" +
                            CatalogueXml(ComponentXml("guid='&e;'"));
    TSoftwareComponentList list(true);
    LoadXml(xml, list);
    EXPECT_EQ(list.Count(), 0); // a document type definition is refused outright
}

TEST(Catalogue, FindByGUIDBeforeAndAfterSort)
{
    TSoftwareComponentList list(true);
    NewItem(list, G3);
    NewItem(list, G1);
    NewItem(list, G2);
    EXPECT_FALSE(list.Sorted());
    EXPECT_EQ(list.FindByGUID(G1)->GUID, G1);
    NewItem(list, "{ABCDEF00-0000-0000-0000-000000000000}");
    EXPECT_EQ(list.FindByGUID("{abcdef00-0000-0000-0000-000000000000}"), nullptr);
    list.Sort();
    EXPECT_EQ(list.Items(0)->GUID, G1);
    EXPECT_EQ(list.FindByGUID(G2)->GUID, G2);
    EXPECT_EQ(list.FindByGUID("{0}"), nullptr);
    EXPECT_EQ(TSoftwareComponentList(true).FindByGUID(G1), nullptr);
}

TEST(Catalogue, DependencyAndConflictChecksRecordWhatTheyFound)
{
    TSoftwareComponentList catalogue(true);
    TSoftwareComponentItem* installed = NewItem(catalogue, G2);
    installed->Conflicts.Add(G1);
    catalogue.Sort();
    TSoftwareComponentItem item;
    item.GUID = G1;
    item.Dependencies.Add(G2);
    item.Dependencies.Add(G3);
    EXPECT_FALSE(ResolveDependencies(catalogue, item, false));
    EXPECT_EQ(item.Dependencies[item.Dependencies.IndexOf(G2)].Item, installed);
    EXPECT_EQ(item.Dependencies[item.Dependencies.IndexOf(G3)].Item, nullptr);
    EXPECT_TRUE(FindConflicts(catalogue, item, true));
    EXPECT_EQ(installed->Conflicts[0].Item, &item);
    TSoftwareComponentItem free;
    free.GUID = G3;
    EXPECT_FALSE(FindConflicts(catalogue, free, false));
    EXPECT_TRUE(ResolveDependencies(catalogue, free, true));
}

TEST(Catalogue, FileDependencyBoundIsTheHighestAcceptedVersion)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string dll = std::string(system) + "\\kernel32.dll";
    const uint32_t version = GetFileMajorMinorVersion(dll);
    ASSERT_NE(version, 0u);
    struct TCase {
        std::string file;
        int64_t bound;
        bool met;
    } cases[] = {
        {dll, version, true},
        {dll, static_cast<int64_t>(version) - 1, false},
        {dll + ".missing", version, false},
        {"*NoSuchVariableAnywhere*x.dll", version, false},
        {"*broken", version, false},
    };
    for (const TCase& c : cases) {
        TSoftwareComponentItem item;
        item.FileDependenciesList.push_back({c.file, static_cast<int32_t>(c.bound)});
        EXPECT_EQ(CheckFileDependencies(item), c.met) << c.file << " " << c.bound;
    }
    EXPECT_TRUE(CheckFileDependencies(TSoftwareComponentItem()));
}

TEST(Catalogue, CopyAndMergeItems)
{
    TSoftwareComponentList owner(true);
    owner.Address = "http://owner/";
    owner.FileType = ufHttp;
    TSoftwareComponentItem* source = NewItem(owner, G1, 5);
    source->DisplayName = "not copied";
    source->NewUpdateInformationPath = "not copied";
    source->NoUserPrompt = true;
    source->ExpirationDate = 3.0;
    source->Dependencies.Add(G2);
    source->Applications.Add(G2)->MaxVersion = 9;
    source->InstalledFileList.Add("s");
    TSoftwareComponentItem target;
    target.Dependencies.Add(G3);
    target.Applications.Add(G3);
    target.InstalledFileList.Add("t");
    CopyItem(*source, target);
    EXPECT_EQ(target.GUID, G1);
    EXPECT_EQ(target.Version, 5);
    EXPECT_EQ(target.DisplayName, "");
    EXPECT_EQ(target.NewUpdateInformationPath, "");
    EXPECT_TRUE(target.NoUserPrompt);
    EXPECT_EQ(target.ExpirationDate, 3.0);
    EXPECT_EQ(target.UpdateLocation(), "http://owner/"); // copied as the getter answers
    EXPECT_EQ(target.UpdateFileType(), ufHttp);
    EXPECT_EQ(target.Dependencies.Count(), 2);
    ASSERT_EQ(target.Applications.Count(), 1);
    EXPECT_EQ(target.Applications.Get(0)->MaxVersion, 9);
    EXPECT_EQ(target.InstalledFileList.Lines(), (std::vector<std::string>{"s"}));

    TSoftwareComponentList result(false);
    result.Add(source);
    TSoftwareComponentItem newer;
    newer.GUID = G1;
    newer.Applications.Add(G3);
    MergeItem(result, *source, newer);
    EXPECT_EQ(result.Items(0), &newer);
    EXPECT_EQ(newer.Applications.Count(), 2);
    EXPECT_TRUE(newer.InstalledFileList.Contains("s"));
}

TEST(Catalogue, SplitUpdateUrlAndBareNames)
{
    struct TCase {
        std::string url, path, file, query;
    } cases[] = {
        {"http://h/a/b.ruf?x=1/2&y", "http://h/a/", "b.ruf", "?x=1/2&y"},
        {"C:\\dir\\f.ruf", "C:\\dir\\", "f.ruf", ""},
        {"plain", "", "plain", ""},
        {"http://h/dir/", "http://h/dir/", "", ""},
    };
    for (const TCase& c : cases) {
        const TUpdateUrlParts parts = SplitUpdateUrl(c.url);
        EXPECT_EQ(parts.Path, c.path) << c.url;
        EXPECT_EQ(parts.FileName, c.file) << c.url;
        EXPECT_EQ(parts.Query, c.query) << c.url;
    }
    for (const char* good : {"info.ruf", "setup 1.exe", "a..b"})
        EXPECT_TRUE(IsBareFileName(good)) << good;
    for (const char* bad : {"", ".", "..", ".. ", "a\\b", "../x", "c:x", "x.exe:stream", "a*"})
        EXPECT_FALSE(IsBareFileName(bad)) << bad;
}

TEST(Catalogue, RandomizedInputEndsInAResult)
{
    TComScope com;
    const std::vector<std::string> seeds = {
        CatalogueXml(ComponentXml("guid='" + G1 + "' version='3' language='enu'",
                                  "<Dependencies GUID='" + G2 +
                                      "'/><Description String='d'/>"
                                      "<Application GUID='" +
                                      G3 + "' MinVersion='1'/>"),
                     "<software guid='" + G2 + "' maxbuildversion='9' isonline='true'/>"),
        "<components><component guid='x'><InstalledFiles FileName='f'/></component></components>",
        // Generated: deep nesting and many attributes stay linear, with no recursion.
        std::string(4000, '<') + "<components><component/>",
        [] {
            std::string deep;
            for (int i = 0; i < 1000; ++i)
                deep += "<a" + std::to_string(i) + " v='" + std::to_string(i) + "'>";
            return "<components>" + deep + "<component guid='d'/></components>";
        }(),
    };
    const std::string pieces[] = {
        "<",    ">",    "/>",      "</",          "'",           "\"",           "&",
        "=",    " ",    "\0",      "\xff",        "<component ", "<components>", "]]>",
        "<!--", "&#0;", "<?xml?>", "<!DOCTYPE a>"};
    std::mt19937 random(20261213);
    for (int round = 0; round < 10000; ++round) {
        std::string text = seeds[random() % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 4) {
            case 0:
                text.erase(at, 1 + random() % 8);
                break;
            case 1:
                text.insert(at, pieces[random() % std::size(pieces)]);
                break;
            case 2:
                text[at] = static_cast<char>(random());
                break;
            default:
                text.insert(at, text.substr(random() % text.size(), random() % 40));
            }
        }
        TSoftwareComponentList list(true);
        LoadXml(text, list, "enu", round % 2 == 0);
        ASSERT_LE(list.Count(), 64) << round;
    }
}

}  // namespace catalogue_test
