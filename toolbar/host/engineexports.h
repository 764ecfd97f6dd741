// The exports that hand engines out: CreateComponentEngine for the toolbar form,
// GetComponentEngine and GetLiveContentEngine for the installer. Each catches everything and
// leaves COM to the caller, whose thread must dispatch messages: an engine's action manager and
// value manager keep their windows there.
#pragma once

#include "config/toolbarcominterfaces.h"
#include "network/repository/livecontentengineinterface.h"

extern "C" {
void STDMETHODCALLTYPE CreateComponentEngine(const wchar_t* toolbarDefinitionPath,
                                             const wchar_t* preferencesDefinitionPath,
                                             ILiveContentEngine* liveContentEngine,
                                             HRESULT* startResult, const wchar_t* instanceName,
                                             IComponentEngine** engine);
HRESULT STDMETHODCALLTYPE GetComponentEngine(const wchar_t* toolbarDefinitionName,
                                             const wchar_t* preferencesDefinitionName,
                                             const wchar_t* instanceName,
                                             ILiveContentEngine* liveContentEngine,
                                             IComponentEngine** engine);
HRESULT STDMETHODCALLTYPE GetLiveContentEngine(ILiveContentEngine** engine);
}

// Component engines and handed-out live-content engines not yet freed: while there are any the
// library must stay loaded (DllCanUnloadNow answers S_FALSE).
long EngineObjectsAlive();
