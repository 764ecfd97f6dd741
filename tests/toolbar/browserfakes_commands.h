// The browser test kit's document with the command target of the HTML engine's documents, for
// the tests of commands a page is asked to run (the find dialog).
#pragma once

#include "tests/toolbar/browserfakes.h"

#include <docobj.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace browserfakes {

// A page that also answers the document's command target, as the HTML engine's documents do:
// the commands it knows (group and identifier) with their enabled state, and a record of every
// command run.
class TFakeCommandDocument : public TFakeDocument, public IOleCommandTarget {
public:
    using TFakeDocument::TFakeDocument;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return TFakeDocument::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return TFakeDocument::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return TFakeDocument::Release(); }

    // A command the document knows, enabled or not.
    void SetCommand(const GUID& group, DWORD id, bool enabled) { commands_[{group, id}] = enabled; }
    // "Exec <id>" per command run, in call order.
    const std::vector<std::string>& Executed() const { return executed_; }
    void ClearExecuted() { executed_.clear(); }

    HRESULT STDMETHODCALLTYPE QueryStatus(const GUID* group, ULONG count, OLECMD* commands,
                                          OLECMDTEXT*) override
    {
        if (group == nullptr || commands == nullptr)
            return E_POINTER;
        for (ULONG i = 0; i < count; ++i) {
            auto it = commands_.find({*group, commands[i].cmdID});
            commands[i].cmdf =
                it == commands_.end() ? 0 : OLECMDF_SUPPORTED | (it->second ? OLECMDF_ENABLED : 0);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD id, DWORD, VARIANT*, VARIANT*) override
    {
        if (group == nullptr || commands_.find({*group, id}) == commands_.end())
            return OLECMDERR_E_NOTSUPPORTED;
        executed_.push_back("Exec " + std::to_string(id));
        return S_OK;
    }

protected:
    HRESULT QueryOtherInterface(REFIID iid, void** object) override
    {
        if (iid != __uuidof(IOleCommandTarget))
            return TFakeDocument::QueryOtherInterface(iid, object);
        *object = static_cast<IOleCommandTarget*>(this);
        AddRef();
        return S_OK;
    }

private:
    struct TCommandKey {
        GUID Group;
        DWORD Id;
        bool operator<(const TCommandKey& other) const
        {
            const int order = std::memcmp(&Group, &other.Group, sizeof(GUID));
            return order != 0 ? order < 0 : Id < other.Id;
        }
    };
    std::map<TCommandKey, bool> commands_;
    std::vector<std::string> executed_;
};

} // namespace browserfakes
