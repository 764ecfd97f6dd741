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

#include "runtime/com.h"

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
    M(13, GetDataFolder, (BSTR * Folder))
NEXORA_COM_INTERFACE(INexoraConfiguration, IDispatch, "47058BF5-EBAE-44F6-BF3B-12B7E76BD3C2",
                     NEXORA_CONFIGURATION_METHODS);
static_assert(INexoraConfigurationSlots::GetDataFolder == 13);

// The configuration object's private side: the setup asks an application that has not been
// configured yet to reload its configuration and then to apply the group-policy settings, in that
// order, and ignores both results.
#define CONFIGURATION_PRIVATE_METHODS(M)                                                           \
    M(3, Reload, ())                                                                               \
    M(4, ApplyPolicies, ())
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
    M(13, GetConfiguration, (INexoraConfiguration * *Configuration))
NEXORA_COM_INTERFACE(INexora, IDispatch, "EA0235F0-9511-452B-9DAA-DAF6BABE55BA", NEXORA_METHODS);
static_assert(INexoraSlots::GetConfiguration == 13);

// ---- the plug-in helper object ------------------------------------------------------------------

// Created and held for the run; this system calls none of its methods yet.
#define PLUGIN_HELPER_METHODS(M)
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
