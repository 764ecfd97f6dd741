// The binary contract between the installer and the toolbar library: the component engine that
// runs actions by name, the toolbar's property list that carries an action's parameters, and the
// two exports that hand the engines out. The installer never links the library; it loads it at
// run time and sees only these declarations, which the library's engine shares. Positions are
// checked at compile time as in config/appcominterfaces.h.
#pragma once

#include "config/appcominterfaces.h"

// Declared with its id in network/repository/livecontentengineinterface.h; here only pointers to it pass.
struct ILiveContentEngine;

// The toolbar's bag of named Variant values (toolbarlib::IPropertyList inside the library). The
// typed getters answer S_FALSE for an absent name.
#define TOOLBAR_PROPERTY_LIST_METHODS(M)                                                           \
    M(3, Add, (BSTR Name, VARIANT Value))                                                          \
    M(4, GetValue, (BSTR Name, VARIANT * Value))                                                   \
    M(5, GetBoolean, (BSTR Name, BOOL * Value))                                                    \
    M(6, GetInteger, (BSTR Name, LONG * Value))                                                    \
    M(7, GetString, (BSTR Name, BSTR * Value))                                                     \
    M(8, GetDateTime, (BSTR Name, DATE * Value))                                                   \
    M(9, GetFloat, (BSTR Name, double* Value))                                                     \
    M(10, GetCount, (LONG * Count))                                                                \
    M(11, GetName, (LONG Index, BSTR * Name))                                                      \
    M(12, GetValueAt, (LONG Index, VARIANT * Value))
NEXORA_COM_INTERFACE_IN(toolbarcom, IPropertyList, IUnknown, "BE56C79A-FFA2-4668-834A-9EB085A1AEEE",
                        TOOLBAR_PROPERTY_LIST_METHODS);

// One toolbar instance's engine. The controls come as IKVOControls and the action providers as
// IActions, both the library's own interfaces: outside the library they are plain IUnknown.
// GetControls and GetPreferencesControls answer S_FALSE and nil before the controls exist.
// ExecuteAction clears the result first; Parameters may be nil. Initialize and Finalize answer
// S_OK or E_FAIL; every owner calls Finalize before releasing its engine.
#define COMPONENT_ENGINE_METHODS(M)                                                                \
    M(3, GetControls, (IUnknown * *Controls))                                                      \
    M(4, GetPreferencesControls, (IUnknown * *Controls))                                           \
    M(5, RegisterActions, (IUnknown * Provider))                                                   \
    M(6, UnregisterActions, (IUnknown * Provider))                                                 \
    M(7, ExecuteAction, (BSTR Name, toolbarcom::IPropertyList * Parameters, VARIANT * Result))     \
    M(8, Initialize,                                                                               \
      (BSTR ToolbarDefinitionPath, BSTR PreferencesDefinitionPath, ILiveContentEngine * Engine))   \
    M(9, Finalize, ())                                                                             \
    M(10, CreatePropertyList, (toolbarcom::IPropertyList * *List))
NEXORA_COM_INTERFACE(IComponentEngine, IUnknown, "1587B658-E6C5-4848-8C95-B69003A85CD6",
                     COMPONENT_ENGINE_METHODS);

// The library's exports that hand the engines out, each with one reference. GetLiveContentEngine
// may answer a failure together with an engine (its start-up failed after the engine was made).
using TGetLiveContentEngineProc = HRESULT(STDMETHODCALLTYPE*)(ILiveContentEngine** Engine);
using TGetComponentEngineProc = HRESULT(STDMETHODCALLTYPE*)(const wchar_t* ToolbarConfigName,
                                                            const wchar_t* PreferencesConfigName,
                                                            const wchar_t* InstanceName,
                                                            ILiveContentEngine* LiveContentEngine,
                                                            IComponentEngine** Engine);

// The outside toolbar helper server (dual interface), which makes the browser changes that need
// more rights than the browser has. Each operation reads its parameters from the persisted named
// values "COMHelperValue_<name>" and hands back one integer: a status (an HRESULT), or for
// IsIESearchEngineSupported non-zero when supported.
#define TOOLBAR_HELPER_METHODS(M)                                                                  \
    M(7, AddIESearchEngine, (LONG * Result))                                                       \
    M(8, RemoveIESearchEngine, (LONG * Result))                                                    \
    M(9, AddIEContextMenuExtension, (LONG * Result))                                               \
    M(10, RemoveIEContextMenuExtension, (LONG * Result))                                           \
    M(11, AddIESearchHook, (LONG * Result))                                                        \
    M(12, RemoveIESearchHook, (LONG * Result))                                                     \
    M(13, SetIEHomePage, (LONG * Result))                                                          \
    M(14, IsIESearchEngineSupported, (LONG * Result))
NEXORA_COM_INTERFACE(IToolbarHelper, IDispatch, "C50406AF-B3D9-48BC-B255-5ACA043D2D1E",
                     TOOLBAR_HELPER_METHODS);
