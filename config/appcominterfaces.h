// The interfaces of the desktop-search application's COM server, as this system calls them. The
// server is another product's: what is fixed is each interface id, the position of each method in
// the method table, its arguments and its result. The positions count every method of the table,
// the three of IUnknown and, for dispatch-based interfaces, the four of IDispatch before the
// interface's own. Each interface is declared once, here, and shared by every caller and by the
// server that tests and the demo run, so both sides see the same table.
//
// A method list names each method with its position; the declaration checks at compile time that
// the positions run on from the base interface without a gap, so a method inserted in the middle
// cannot move the ones callers rely on. Reserved positions belong to the server's own methods that
// this system does not call; new methods go at the end of a list.
#pragma once

#include "runtime/com/com.h"

#include <oaidl.h>

#include <iterator>

// Methods in the table of an interface and of everything it derives from.
template <typename Interface> struct TComSlotCount;
template <> struct TComSlotCount<IUnknown> {
    static constexpr int Value = 3;
};
template <> struct TComSlotCount<IDispatch> {
    static constexpr int Value = 7;
};

namespace nexoracom {

// Positions listed with a closing -1 (a list may be empty).
template <size_t N> constexpr bool SlotsRunOn(const int (&slots)[N], int first)
{
    for (size_t i = 0; i + 1 < N; ++i)
        if (slots[i] != first + static_cast<int>(i))
            return false;
    return slots[N - 1] == -1;
}

} // namespace nexoracom

#define NEXORA_COM_METHOD(Slot, Name, Params) virtual HRESULT STDMETHODCALLTYPE Name Params = 0;
#define NEXORA_COM_SLOT_NAME(Slot, Name, Params) Name = Slot,
#define NEXORA_COM_SLOT_NUMBER(Slot, Name, Params) Slot,

// Declares interface Name (base Base, id Text) with the methods of METHODS(M), each listed as
// M(position, name, (parameters)), and Name##Slots::<method> with each method's position.
#define NEXORA_COM_INTERFACE(Name, Base, Text, METHODS)                                            \
    RT_INTERFACE(Name, Base, Text){METHODS(NEXORA_COM_METHOD)};                                    \
    struct Name##Slots {                                                                           \
        enum : int { METHODS(NEXORA_COM_SLOT_NAME) };                                              \
        static constexpr int Numbers[] = {METHODS(NEXORA_COM_SLOT_NUMBER) - 1};                    \
    };                                                                                             \
    template <> struct TComSlotCount<Name> {                                                       \
        static constexpr int Value =                                                               \
            TComSlotCount<Base>::Value + static_cast<int>(std::size(Name##Slots::Numbers)) - 1;    \
    };                                                                                             \
    static_assert(nexoracom::SlotsRunOn(Name##Slots::Numbers, TComSlotCount<Base>::Value),         \
                  #Name ": method positions must run on from the base interface without a gap")

// The same inside a namespace, for interfaces whose names other parts of this system use for
// interfaces of their own (the toolbar library has a property list of that name, say). Base is
// named with its namespace.
#define NEXORA_COM_INTERFACE_IN(Namespace, Name, Base, Text, METHODS)                              \
    namespace Namespace {                                                                          \
    struct Name;                                                                                   \
    }                                                                                              \
    RT_DECLARE_UUID(Namespace::Name, Text)                                                         \
    namespace Namespace {                                                                          \
    struct Name : public Base {                                                                    \
        METHODS(NEXORA_COM_METHOD)                                                                 \
    };                                                                                             \
    struct Name##Slots {                                                                           \
        enum : int { METHODS(NEXORA_COM_SLOT_NAME) };                                              \
        static constexpr int Numbers[] = {METHODS(NEXORA_COM_SLOT_NUMBER) - 1};                    \
    };                                                                                             \
    }                                                                                              \
    template <> struct TComSlotCount<Namespace::Name> {                                            \
        static constexpr int Value =                                                               \
            TComSlotCount<Base>::Value +                                                           \
            static_cast<int>(std::size(Namespace::Name##Slots::Numbers)) - 1;                      \
    };                                                                                             \
    static_assert(                                                                                 \
        nexoracom::SlotsRunOn(Namespace::Name##Slots::Numbers, TComSlotCount<Base>::Value),        \
        #Name ": method positions must run on from the base interface without a gap")

// ---- property lists -----------------------------------------------------------------------------

// A bag of named values that the application fills and this system reads, or the other way round:
// the application asks the setup's enumeration callback for an empty list per document-source
// child and fills it with the child's properties. Names compare ignoring ASCII case. The
// application's common type library declares it; the toolbar library's list of the same name is
// another interface.
#define PROPERTY_LIST_METHODS(M)                                                                   \
    M(3, Add, (BSTR Name, VARIANT Value))                                                          \
    M(4, GetValue, (BSTR Name, VARIANT * Value))                                                   \
    M(5, GetCount, (LONG * Count))                                                                 \
    M(6, GetName, (LONG Index, BSTR * Name))                                                       \
    M(7, GetValueAt, (LONG Index, VARIANT * Value))
NEXORA_COM_INTERFACE_IN(nexoracom, IPropertyList, IUnknown, "3DC84212-79E5-4F8C-8053-16A58EA7DA17",
                        PROPERTY_LIST_METHODS);

#define PROPERTY_LIST_EDITOR_METHODS(M)                                                            \
    M(8, Delete, (LONG Index))                                                                     \
    M(9, Remove, (BSTR Name))                                                                      \
    M(10, SetValue, (BSTR Name, VARIANT Value))                                                    \
    M(11, Clear, ())
NEXORA_COM_INTERFACE_IN(nexoracom, IPropertyListEditor, nexoracom::IPropertyList,
                        "22B07EED-203C-47B9-B5B9-1DA8D650908F", PROPERTY_LIST_EDITOR_METHODS);

// ---- sources
// --------------------------------------------------------------------------------------

// One entry of a source list: a location of one category ("File", "File|Document",
// "OutlookMail", ...) that is indexed (Include true) or left out. Path ends with a backslash and is
// empty for categories without locations. Flags bit 1 takes in the subfolders; bits 0x04, 0x80
// and 0x100 are the application's own.
#define SOURCE_CONFIG_METHODS(M)                                                                   \
    M(3, Category, (BSTR * Category))                                                              \
    M(4, Path, (BSTR * Path))                                                                      \
    M(5, Flags, (LONG * Flags))                                                                    \
    M(6, Include, (VARIANT_BOOL * Include))
NEXORA_COM_INTERFACE(ISourceConfig, IUnknown, "5C3D7E21-8B0A-4F6E-9D14-2A7B6C0E9F31",
                     SOURCE_CONFIG_METHODS);

// A list of sources: the indexed sources or the monitored ones. The object also answers
// ISourcesConfigPrivateIntf.
#define SOURCES_CONFIG_METHODS(M)                                                                  \
    M(3, Count, (LONG * Count))                                                                    \
    M(4, Item, (LONG Index, ISourceConfig * *Source))
NEXORA_COM_INTERFACE(ISourcesConfig, IUnknown, "9E2F4A63-1C7B-4D85-A0E6-3B58D9C17F42",
                     SOURCES_CONFIG_METHODS);

// Changing a source list. Category and path compare ignoring case; AddSource of a present entry
// changes its Include and Flags. FindSource answers S_FALSE and no object when the entry is absent.
// GetPaths gives the paths of one category as a vector of BSTR, the excluded ones too when
// WithExcluded. BeginRead/EndRead bracket a load, BeginUpdate/EndUpdate a save. IsFolderBlocked
// tells whether policy keeps a folder (or one above it) out of the index.
#define SOURCES_CONFIG_PRIVATE_METHODS(M)                                                          \
    M(3, RemoveCategory, (BSTR Category))                                                          \
    M(4, AddSource, (BSTR Category, BSTR Path, VARIANT_BOOL Include, LONG Flags))                  \
    M(5, RemoveSource, (ISourceConfig * Source))                                                   \
    M(6, RemoveSourceAt, (BSTR Category, BSTR Path))                                               \
    M(7, FindSource, (BSTR Category, BSTR Path, ISourceConfig * *Source))                          \
    M(8, GetPaths, (BSTR Category, VARIANT_BOOL WithExcluded, SAFEARRAY * *Paths))                 \
    M(9, BeginRead, ())                                                                            \
    M(10, EndRead, ())                                                                             \
    M(11, BeginUpdate, ())                                                                         \
    M(12, EndUpdate, ())                                                                           \
    M(13, IsFolderBlocked, (BSTR Path, VARIANT_BOOL * Blocked))
NEXORA_COM_INTERFACE(ISourcesConfigPrivateIntf, IUnknown, "110F6144-1AEA-4C41-8CA4-76010F358DAA",
                     SOURCES_CONFIG_PRIVATE_METHODS);

// ---- refresh schedules and file extensions
// --------------------------------------------------------

// When the application looks at a source again. Kind and Schedule are the application's; the
// setup passes an empty Schedule.
#define REFRESH_SCHEDULES_METHODS(M)                                                               \
    M(3, Clear, ())                                                                                \
    M(4, SetSchedule, (BSTR SourceID, LONG Kind, VARIANT Schedule))
NEXORA_COM_INTERFACE(IRefreshSchedules, IUnknown, "D41B6F08-7A2C-4E93-B5D7-6C09E18A2F54",
                     REFRESH_SCHEDULES_METHODS);

// What the application knows of one extension.
#define FILE_EXTENSION_INFO_METHODS(M)                                                             \
    M(3, Extension, (BSTR * Extension))                                                            \
    M(4, Category, (BSTR * Category))
NEXORA_COM_INTERFACE(IFileExtensionInfo, IUnknown, "2B8E5C94-0F6D-4A17-8E39-D7A14C62B085",
                     FILE_EXTENSION_INFO_METHODS);

// The category under which files of an extension (".mp3") are indexed: "File", "Document",
// "Music", "Picture" or "Video". Extensions compare ignoring case; AddExtension of a known one
// changes its category. FindExtension answers Found false and no object for an unknown one.
#define FILE_EXTENSIONS_CONFIG_METHODS(M)                                                          \
    M(3, AddExtension, (BSTR Extension, BSTR Category))                                            \
    M(4, FindExtension, (BSTR Extension, IFileExtensionInfo * *Info, VARIANT_BOOL * Found))
NEXORA_COM_INTERFACE(IFileExtensionsConfig, IUnknown, "7F0C2D35-E94B-4B6A-81F2-5E3A6D90C1B7",
                     FILE_EXTENSIONS_CONFIG_METHODS);

// ---- document sources
// -----------------------------------------------------------------------------

// Implemented by the setup: a document source reports the children of one of its folders through
// it, synchronously. For each child the source asks for an empty property list
// (CreatePropertyList), fills it (displayname, internal_emailfoldertype, internal_isdefaultstore,
// internal_ispublicstore, internal_isprotected) and hands it over with the child's name (AddItem).
// The source asks IsCancelled before it starts and ContentWanted and DetailLevel once; the setup
// answers false, false and 2 and ignores what the source reports through the other methods.
#define DOCUMENT_SOURCE_ENUMERATOR_CALLBACK_METHODS(M)                                             \
    M(3, IsCancelled, (VARIANT_BOOL * Cancelled))                                                  \
    M(4, EnumerationStarted, ())                                                                   \
    M(5, ContentWanted, (VARIANT_BOOL * Wanted))                                                   \
    M(6, DetailLevel, (LONG * Level))                                                              \
    M(7, AddItem, (BSTR Name, IUnknown * Item))                                                    \
    M(8, ReportError, (BSTR Path, HRESULT Error, BSTR Message))                                    \
    M(9, ReportProgress, (BSTR Path, LONG Done, LONG Total, LONG Kind, BSTR Text))                 \
    M(10, CreatePropertyList, (nexoracom::IPropertyList * *List))
NEXORA_COM_INTERFACE(IDocumentSourceEnumeratorCallback, IUnknown,
                     "B2A94520-A578-4619-8C51-68B644790F66",
                     DOCUMENT_SOURCE_ENUMERATOR_CALLBACK_METHODS);

// One source of documents (a mail client's stores, say). Path names a folder inside the source
// ("" the root, else each level's name followed by a backslash); Synchronous is true.
#define DOCUMENT_SOURCE_METHODS(M)                                                                 \
    M(3, IsAvailable, (VARIANT_BOOL * Available))                                                  \
    M(4, EnumerateChildren,                                                                        \
      (BSTR Path, IDocumentSourceEnumeratorCallback * Callback, VARIANT_BOOL Synchronous))
NEXORA_COM_INTERFACE(IDocumentSource, IUnknown, "E86A1C47-3D29-4F0B-9A5E-0B7D42F6C193",
                     DOCUMENT_SOURCE_METHODS);

// A document-source plug-in. Group: 1 files, 2 and 3 browser history and favourites, 4 e-mail,
// 5 contacts.
#define DOCUMENT_SOURCE_PLUGIN_INFO_METHODS(M)                                                     \
    M(3, GetSourceID, (BSTR * SourceID))                                                           \
    M(4, GetDisplayName, (BSTR * DisplayName))                                                     \
    M(5, GetGroup, (LONG * Group))
NEXORA_COM_INTERFACE(IDocumentSourcePluginInfo, IUnknown, "4A9D0B16-C25E-4783-B1F4-8E6F3A27D905",
                     DOCUMENT_SOURCE_PLUGIN_INFO_METHODS);

// Asked of a plug-in: only plug-ins that can list their documents answer it.
#define DOCUMENT_SOURCE_PLUGIN_METHODS(M) M(3, CreateDocumentSource, (IDocumentSource * *Source))
NEXORA_COM_INTERFACE(IDocumentSourcePlugin, IUnknown, "D0DF5ACC-C196-4D6C-AB2F-C63218127D59",
                     DOCUMENT_SOURCE_PLUGIN_METHODS);

// The plug-ins in the application's order. FindPlugin compares source ids ignoring case and
// answers S_FALSE and no object for an unknown one.
#define DOCUMENT_SOURCE_PLUGINS_METHODS(M)                                                         \
    M(3, Count, (LONG * Count))                                                                    \
    M(4, Item, (LONG Index, IDocumentSourcePluginInfo * *Plugin))                                  \
    M(5, FindPlugin, (BSTR SourceID, IDocumentSourcePluginInfo * *Plugin))
NEXORA_COM_INTERFACE(IDocumentSourcePlugins, IUnknown, "6D25A8F9-4E0C-4B3D-97A1-D3C8B6E2F014",
                     DOCUMENT_SOURCE_PLUGINS_METHODS);

// ---- the configuration object -------------------------------------------------------------------

// Returned by the application object; its data folder is the root of the user's application data
// (logs, caches, the content repository's updates).
#define NEXORA_CONFIGURATION_METHODS(M)                                                            \
    M(7, Reserved7, ())                                                                            \
    M(8, Reserved8, ())                                                                            \
    M(9, Reserved9, ())                                                                            \
    M(10, Reserved10, ())                                                                          \
    M(11, Reserved11, ())                                                                          \
    M(12, Reserved12, ())                                                                          \
    M(13, GetDataFolder, (BSTR * Folder))                                                          \
    M(14, GetSources, (ISourcesConfig * *Sources))                                                 \
    M(15, GetMonitoredSources, (ISourcesConfig * *Sources))                                        \
    M(16, GetRefreshSchedules, (IRefreshSchedules * *Schedules))                                   \
    M(17, GetFileExtensions, (IFileExtensionsConfig * *Extensions))                                \
    M(18, Save, ())
NEXORA_COM_INTERFACE(INexoraConfiguration, IDispatch, "47058BF5-EBAE-44F6-BF3B-12B7E76BD3C2",
                     NEXORA_CONFIGURATION_METHODS);
static_assert(INexoraConfigurationSlots::GetDataFolder == 13);

// The configuration object's private side: the setup asks an application that has not been
// configured yet to reload its configuration and then to apply the group-policy settings, in that
// order, and ignores both results. Reload also drops changes that were not saved. A locked source
// type is one the user may not change (the application's policy decides).
#define CONFIGURATION_PRIVATE_METHODS(M)                                                           \
    M(3, Reload, ())                                                                               \
    M(4, ApplyPolicies, ())                                                                        \
    M(5, IsSourceTypeLocked, (BSTR SourceID, VARIANT_BOOL * Locked))
NEXORA_COM_INTERFACE(IConfigurationPrivate, IUnknown, "0206E2DD-1A46-4625-9218-269D55E97E8B",
                     CONFIGURATION_PRIVATE_METHODS);

// ---- the application object ---------------------------------------------------------------------

#define NEXORA_METHODS(M)                                                                          \
    M(7, Reserved7, ())                                                                            \
    M(8, Reserved8, ())                                                                            \
    M(9, Reserved9, ())                                                                            \
    M(10, Reserved10, ())                                                                          \
    M(11, Reserved11, ())                                                                          \
    M(12, Reserved12, ())                                                                          \
    M(13, GetConfiguration, (INexoraConfiguration * *Configuration))                               \
    M(14, SetIndexedCategories, (BSTR Categories))                                                 \
    M(15, ApplyConfiguration, ())
NEXORA_COM_INTERFACE(INexora, IDispatch, "EA0235F0-9511-452B-9DAA-DAF6BABE55BA", NEXORA_METHODS);
static_assert(INexoraSlots::GetConfiguration == 13);

// ---- the plug-in helper object ------------------------------------------------------------------

// Created and held for the run; the setup lists the document-source plug-ins through it.
#define PLUGIN_HELPER_METHODS(M) M(7, GetDocumentSourcePlugins, (IDocumentSourcePlugins * *Plugins))
NEXORA_COM_INTERFACE(IPluginHelper, IDispatch, "9641C90F-7F42-4489-829B-97BCE74C6CDF",
                     PLUGIN_HELPER_METHODS);

// ---- the service class --------------------------------------------------------------------------

// CloseNexoraService asks the running application to close; the caller then waits until the
// application's program file is released.
#define NEXORA_SERVICE_METHODS(M)                                                                  \
    M(7, Reserved7, ())                                                                            \
    M(8, Reserved8, ())                                                                            \
    M(9, Reserved9, ())                                                                            \
    M(10, Reserved10, ())                                                                          \
    M(11, Reserved11, ())                                                                          \
    M(12, Reserved12, ())                                                                          \
    M(13, Reserved13, ())                                                                          \
    M(14, Reserved14, ())                                                                          \
    M(15, Reserved15, ())                                                                          \
    M(16, Reserved16, ())                                                                          \
    M(17, Reserved17, ())                                                                          \
    M(18, Reserved18, ())                                                                          \
    M(19, CloseNexoraService, ())
NEXORA_COM_INTERFACE(INexoraService, IDispatch, "19851299-0DBA-4FCF-80B8-63EA1E9A9B0D",
                     NEXORA_SERVICE_METHODS);
static_assert(INexoraServiceSlots::CloseNexoraService == 19);

// ---- the search objects the toolbar hands searches to -------------------------------------------

// The 1.x application's search object: Command is "SEARCH " and the query; its result is not
// looked at.
#define NEXORA_SEARCH_1X_METHODS(M)                                                                \
    M(3, Reserved3, ())                                                                            \
    M(4, Reserved4, ())                                                                            \
    M(5, Command, (BSTR Command))
NEXORA_COM_INTERFACE(INexoraSearch1x, IUnknown, "DC60A218-F347-45C7-8415-18717353AE00",
                     NEXORA_SEARCH_1X_METHODS);
static_assert(INexoraSearch1xSlots::Command == 5);

// The 2.x application's search object: Search starts a search of one category; GetWindow gives
// the application's window (nil when it has none), which the caller brings to the front.
#define NEXORA_SEARCH_2X_METHODS(M)                                                                \
    M(3, Reserved3, ())                                                                            \
    M(4, Reserved4, ())                                                                            \
    M(5, Reserved5, ())                                                                            \
    M(6, Reserved6, ())                                                                            \
    M(7, GetWindow, (HWND * Window))                                                               \
    M(8, Search, (BSTR Category, BSTR Query))
NEXORA_COM_INTERFACE(INexoraSearch2x, IUnknown, "3D2CEC18-A118-41FD-BB11-84F9CFE15E37",
                     NEXORA_SEARCH_2X_METHODS);
static_assert(INexoraSearch2xSlots::GetWindow == 7 && INexoraSearch2xSlots::Search == 8);

// The application kernel's category menu: the toolbar always passes Request 1 and Format 2 and
// the category types as one byte, and receives the menu's text.
#define NEXORA_KERNEL_MENU_METHODS(M)                                                              \
    M(3, Reserved3, ())                                                                            \
    M(4, Reserved4, ())                                                                            \
    M(5, Reserved5, ())                                                                            \
    M(6, Reserved6, ())                                                                            \
    M(7, GetCategoryMenu, (LONG Request, BYTE CategoryTypes, LONG Format, BSTR * Menu))
NEXORA_COM_INTERFACE(INexoraKernelMenu, IUnknown, "E9F90FEE-4A85-49FD-8E5B-ED99B5ACEE36",
                     NEXORA_KERNEL_MENU_METHODS);
static_assert(INexoraKernelMenuSlots::GetCategoryMenu == 7);
