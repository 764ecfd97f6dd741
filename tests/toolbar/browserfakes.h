// The browser test kit of the toolbar test programs: doubles for the browser and its page, since
// the tests run without an HTML engine.
//
// - TPropertyBag: an IDispatch whose members are named values and methods, reached by late
//   binding (GetIDsOfNames + Invoke) the way scripts and the toolbar reach the page. Elements,
//   event objects, the page's window and the document are bags; a bag can also offer connection
//   points, answer a further interface (the Flash player's) and list embedded objects
//   (IOleContainer, for frames).
// - TFakeConnectionPoint: records Advise and Unadvise and fires events into the advised sinks
//   through Invoke with real DISPPARAMS: arguments last first, by-reference ones as the browser
//   passes them (TEventArgs).
// - TFakeBrowser: IWebBrowser2 answering LocationURL, HWND, ReadyState, Document, FullName and
//   Navigate/Navigate2 (recorded); everything else E_NOTIMPL. Its connection points are
//   DWebBrowserEvents2 and DWebBrowserEvents.
// - TFakeDocument: a page with `body` (recording attachEvent/detachEvent), `all`, `links`,
//   `parentWindow` (with an HTMLWindowEvents2 connection point) and `URL`; its frames are child
//   fake browsers listed through IOleContainer.
//
// Everything lives on the test's thread. Bags that refer to each other (an element and its
// parentElement) keep each other alive: such tests leak a few objects, which is harmless here.
#pragma once

#include "runtime/com/com.h"
#include "runtime/variants/variant.h"
#include "tests/webbrowserstub.h"
#include "toolbar/lib/browser/browserinterfaces.h"

#include <windows.h>

#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>
#include <olectl.h>
#include <oleidl.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace browserfakes {

// The interface identifiers the kit's doubles answer (the library's own constants).
using toolbarlib::kFlashPlayerIID;
using toolbarlib::kHTMLWindowEvents2IID;
using toolbarlib::kWebBrowserEvents2IID;
using toolbarlib::kWebBrowserEventsIID;

// ---- event arguments ----------------------------------------------------------------------------

// The arguments of one event, added in declaration order; Params gives them last first, as
// IDispatch::Invoke receives them. By-reference arguments point at the caller's variables, so
// what the sink writes back is there after the call.
class TEventArgs {
public:
    TEventArgs() = default;
    TEventArgs(const TEventArgs&) = delete;
    TEventArgs& operator=(const TEventArgs&) = delete;
    ~TEventArgs()
    {
        for (VARIANT& value : values_) {
            if (!(value.vt & VT_BYREF))
                VariantClear(&value);
        }
    }

    TEventArgs& ByVal(const rt::Variant& value)
    {
        values_.push_back(value.ToRaw());
        return *this;
    }
    // VT_BOOL | VT_BYREF, as Cancel arrives.
    TEventArgs& ByRefBool(VARIANT_BOOL* target)
    {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BOOL | VT_BYREF;
        value.pboolVal = target;
        values_.push_back(value);
        return *this;
    }
    // VT_DISPATCH | VT_BYREF, as ppDisp arrives.
    TEventArgs& ByRefDispatch(IDispatch** target)
    {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_DISPATCH | VT_BYREF;
        value.ppdispVal = target;
        values_.push_back(value);
        return *this;
    }
    // VT_VARIANT | VT_BYREF, as the URL of BeforeNavigate2 arrives.
    TEventArgs& ByRefVariant(VARIANT* target)
    {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_VARIANT | VT_BYREF;
        value.pvarVal = target;
        values_.push_back(value);
        return *this;
    }

    UINT Count() const { return static_cast<UINT>(values_.size()); }
    // Valid until the next change of the arguments.
    DISPPARAMS Params()
    {
        reversed_.assign(values_.rbegin(), values_.rend());
        DISPPARAMS params{};
        params.rgvarg = reversed_.empty() ? nullptr : reversed_.data();
        params.cArgs = Count();
        return params;
    }

private:
    std::vector<VARIANT> values_;
    std::vector<VARIANT> reversed_;
};

// ---- connection points --------------------------------------------------------------------------

class TFakeConnectionPoint : public rt::TInterfacedObject<IConnectionPoint> {
public:
    TFakeConnectionPoint(const IID& iid, IConnectionPointContainer* container)
        : iid_(iid), container_(container)
    {
    }

    // "Advise <cookie>" and "Unadvise <cookie>" in call order (a refused Unadvise too).
    const std::vector<std::string>& Log() const { return log_; }
    size_t SinkCount() const { return sinks_.size(); }
    IDispatch* Sink(size_t index) const
    {
        auto it = sinks_.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(index));
        return it->second.Get();
    }
    // An Advise that answers this error and connects nothing (S_OK: Advise works).
    void SetAdviseResult(HRESULT result) { adviseResult_ = result; }

    // Invokes every advised sink in advise order with the arguments (DISPATCH_METHOD); the answer
    // of the last sink, and its result value when asked. E_FAIL with no sink advised.
    HRESULT Fire(DISPID id, TEventArgs& args, rt::Variant* result = nullptr)
    {
        HRESULT answer = E_FAIL;
        // A sink may unadvise itself during the call.
        std::vector<rt::ComPtr<IDispatch>> sinks;
        for (const auto& entry : sinks_)
            sinks.push_back(entry.second);
        for (const rt::ComPtr<IDispatch>& sink : sinks) {
            DISPPARAMS params = args.Params();
            VARIANT value;
            VariantInit(&value);
            answer = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                  &value, nullptr, nullptr);
            if (result)
                *result = rt::Variant::Attach(value);
            else
                VariantClear(&value);
        }
        return answer;
    }

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override
    {
        if (!iid)
            return E_POINTER;
        *iid = iid_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override
    {
        if (!out)
            return E_POINTER;
        *out = container_;
        if (container_)
            container_->AddRef();
        return container_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (!sink || !cookie)
            return E_POINTER;
        *cookie = 0;
        if (FAILED(adviseResult_))
            return adviseResult_;
        rt::ComPtr<IDispatch> dispatch;
        if (FAILED(sink->QueryInterface(IID_IDispatch,
                                        reinterpret_cast<void**>(dispatch.GetAddressOf()))))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = nextCookie_++;
        sinks_.emplace(*cookie, dispatch);
        log_.push_back("Advise " + std::to_string(*cookie));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override
    {
        log_.push_back("Unadvise " + std::to_string(cookie));
        return sinks_.erase(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // The owner goes: GetConnectionPointContainer fails from then on.
    void Orphan() { container_ = nullptr; }

private:
    IID iid_;
    IConnectionPointContainer* container_; // the owner; not counted
    std::map<DWORD, rt::ComPtr<IDispatch>> sinks_;
    std::vector<std::string> log_;
    DWORD nextCookie_ = 1;
    HRESULT adviseResult_ = S_OK;
};

// The connection points of one object.
class TConnectionPointList {
public:
    ~TConnectionPointList()
    {
        for (auto& point : points_)
            point->Orphan();
    }
    TFakeConnectionPoint& Add(const IID& iid, IConnectionPointContainer* container)
    {
        if (TFakeConnectionPoint* existing = Find(iid))
            return *existing;
        points_.push_back(rt::MakeComObject<TFakeConnectionPoint>(iid, container));
        return *points_.back().Get();
    }
    TFakeConnectionPoint* Find(const IID& iid) const
    {
        for (const auto& point : points_) {
            IID own;
            point->GetConnectionInterface(&own);
            if (own == iid)
                return point.Get();
        }
        return nullptr;
    }
    bool Empty() const { return points_.empty(); }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) const
    {
        if (!out)
            return E_POINTER;
        *out = Find(iid);
        if (!*out)
            return CONNECT_E_NOCONNECTION;
        (*out)->AddRef();
        return S_OK;
    }

private:
    std::vector<rt::ComPtr<TFakeConnectionPoint>> points_;
};

// ---- property bags ------------------------------------------------------------------------------

class TEnumUnknown : public rt::TInterfacedObject<IEnumUnknown> {
public:
    explicit TEnumUnknown(std::vector<rt::ComPtr<IUnknown>> items) : items_(std::move(items)) {}

    HRESULT STDMETHODCALLTYPE Next(ULONG count, IUnknown** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        ULONG done = 0;
        while (done < count && position_ < items_.size()) {
            out[done] = items_[position_++].Get();
            out[done]->AddRef();
            ++done;
        }
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        position_ = std::min(items_.size(), position_ + count);
        return position_ < items_.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumUnknown**) override { return E_NOTIMPL; }

private:
    std::vector<rt::ComPtr<IUnknown>> items_;
    size_t position_ = 0;
};

inline std::string LowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

class TPropertyBag : public rt::TInterfacedObject<IDispatch> {
public:
    // Arguments in declaration order (by-reference ones followed); the result goes to result.
    using TMethod = std::function<HRESULT(std::vector<rt::Variant>& args, rt::Variant& result)>;

    TPropertyBag() : parts_(std::make_unique<TParts>(this)) {}

    // Named values; names compare ignoring ASCII case. A name that was never set is unknown to
    // GetIDsOfNames, as a member the object does not have.
    void Set(const std::string& name, const rt::Variant& value) { Member(name).Value = value; }
    rt::Variant Get(const std::string& name) const
    {
        const TMember* member = FindMember(name);
        return member ? member->Value : rt::Variant();
    }
    bool Has(const std::string& name) const { return FindMember(name) != nullptr; }
    void SetMethod(const std::string& name, TMethod method)
    {
        Member(name).Method = std::move(method);
    }
    // Invoking the member answers this error from then on (S_OK: it works again).
    void SetFailure(const std::string& name, HRESULT error) { Member(name).Failure = error; }

    // "get <name>", "put <name>" and "call <name>(<arg>,...)" (arguments as text, an interface as
    // "<object>"), in call order.
    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    // Offers IConnectionPointContainer with a point for the interface.
    TFakeConnectionPoint& AddConnectionPoint(const IID& iid)
    {
        return parts_->Points.Add(iid, &parts_->Container);
    }
    TFakeConnectionPoint* FindConnectionPoint(const IID& iid) const
    {
        return parts_->Points.Find(iid);
    }
    // QueryInterface for the interface answers this object's IDispatch (a dual interface seen
    // only by identity, such as the Flash player's).
    void AddInterface(const IID& iid) { extraInterfaces_.push_back(iid); }
    // Offers IOleContainer, whose EnumObjects lists the objects added here in order.
    void EnableContainer() { parts_->ContainerEnabled = true; }
    void AddEmbedding(IUnknown* object)
    {
        EnableContainer();
        parts_->Embeddings.emplace_back(object);
    }

    // ---- IDispatch
    // ----------------------------------------------------------------------------------

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override
    {
        if (!names || !ids || count == 0)
            return E_POINTER;
        const std::string name = rt::TBStr(std::wstring_view(names[0])).ToString();
        const auto it = std::find_if(members_.begin(), members_.end(), [&](const TMember& m) {
            return LowerAscii(m.Name) == LowerAscii(name);
        });
        HRESULT result = S_OK;
        if (it == members_.end()) {
            ids[0] = DISPID_UNKNOWN;
            result = DISP_E_UNKNOWNNAME;
        } else {
            ids[0] = kFirstId + static_cast<DISPID>(it - members_.begin());
        }
        for (UINT i = 1; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return count > 1 ? DISP_E_UNKNOWNNAME : result;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override
    {
        const DISPID index = id - kFirstId;
        if (index < 0 || index >= static_cast<DISPID>(members_.size()))
            return DISP_E_MEMBERNOTFOUND;
        TMember& member = members_[static_cast<size_t>(index)];
        std::vector<rt::Variant> args;
        if (params) {
            for (UINT i = params->cArgs; i > 0; --i) {
                VARIANT plain;
                VariantInit(&plain);
                if (FAILED(VariantCopyInd(&plain, &params->rgvarg[i - 1])))
                    return DISP_E_TYPEMISMATCH;
                args.push_back(rt::Variant::Attach(plain));
            }
        }
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            calls_.push_back("put " + member.Name);
            if (FAILED(member.Failure))
                return member.Failure;
            if (args.empty())
                return DISP_E_PARAMNOTOPTIONAL;
            member.Value = args.back();
            return S_OK;
        }
        rt::Variant value;
        if (member.Method) {
            std::string text = "call " + member.Name + "(";
            for (size_t i = 0; i < args.size(); ++i)
                text += (i ? "," : "") + ArgText(args[i]);
            calls_.push_back(text + ")");
            if (FAILED(member.Failure))
                return member.Failure;
            // The method may change this bag's members.
            TMethod method = member.Method;
            const HRESULT answer = method(args, value);
            if (FAILED(answer))
                return answer;
        } else {
            calls_.push_back("get " + member.Name);
            if (FAILED(member.Failure))
                return member.Failure;
            value = member.Value;
        }
        if (result)
            *result = value.ToRaw();
        return S_OK;
    }

protected:
    HRESULT QueryOtherInterface(REFIID iid, void** object) override
    {
        if (iid == __uuidof(IConnectionPointContainer) && !parts_->Points.Empty()) {
            *object = static_cast<IConnectionPointContainer*>(&parts_->Container);
        } else if (iid == __uuidof(IOleContainer) && parts_->ContainerEnabled) {
            *object = static_cast<IOleContainer*>(&parts_->OleContainer);
        } else if (std::find(extraInterfaces_.begin(), extraInterfaces_.end(), iid) !=
                   extraInterfaces_.end()) {
            *object = static_cast<IDispatch*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

private:
    static constexpr DISPID kFirstId = 1000;

    struct TMember {
        std::string Name;
        rt::Variant Value;
        TMethod Method;
        HRESULT Failure = S_OK;
    };

    // The further interfaces, as parts whose IUnknown is the bag's.
    class TContainerPart : public IConnectionPointContainer {
    public:
        explicit TContainerPart(TPropertyBag* outer) : outer_(outer) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
        {
            return outer_->QueryInterface(iid, object);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }
        HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override
        {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override
        {
            return outer_->parts_->Points.FindConnectionPoint(iid, out);
        }

    private:
        TPropertyBag* outer_;
    };
    class TOleContainerPart : public IOleContainer {
    public:
        explicit TOleContainerPart(TPropertyBag* outer) : outer_(outer) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
        {
            return outer_->QueryInterface(iid, object);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }
        HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override
        {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE EnumObjects(DWORD flags, IEnumUnknown** out) override
        {
            if (!out)
                return E_POINTER;
            std::vector<rt::ComPtr<IUnknown>> items;
            if (flags & OLECONTF_EMBEDDINGS)
                items = outer_->parts_->Embeddings;
            *out = rt::MakeComObject<TEnumUnknown>(std::move(items)).Detach();
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE LockContainer(BOOL) override { return S_OK; }

    private:
        TPropertyBag* outer_;
    };
    struct TParts {
        explicit TParts(TPropertyBag* outer) : Container(outer), OleContainer(outer) {}
        TContainerPart Container;
        TOleContainerPart OleContainer;
        TConnectionPointList Points;
        bool ContainerEnabled = false;
        std::vector<rt::ComPtr<IUnknown>> Embeddings;
    };

    static std::string ArgText(const rt::Variant& value)
    {
        const rt::TVarType type = value.VType();
        if (type == rt::varDispatch || type == rt::varUnknown)
            return value.AsUnknown() ? "<object>" : "<nil>";
        try {
            return rt::VarToStr(value);
        } catch (...) { // a value without a text form
            return "?";
        }
    }
    const TMember* FindMember(const std::string& name) const
    {
        for (const TMember& member : members_) {
            if (LowerAscii(member.Name) == LowerAscii(name))
                return &member;
        }
        return nullptr;
    }
    TMember& Member(const std::string& name)
    {
        if (const TMember* found = FindMember(name))
            return const_cast<TMember&>(*found);
        members_.push_back(TMember{name, rt::Variant(), nullptr, S_OK});
        return members_.back();
    }

    std::vector<TMember> members_;
    std::vector<std::string> calls_;
    std::vector<IID> extraInterfaces_;
    std::unique_ptr<TParts> parts_;
};

// A collection as MSHTML's: `length` and `item(index)`.
class TFakeCollection : public TPropertyBag {
public:
    TFakeCollection()
    {
        Set("length", rt::Variant(0));
        SetMethod("item", [this](std::vector<rt::Variant>& args, rt::Variant& result) {
            if (args.empty())
                return DISP_E_PARAMNOTOPTIONAL;
            const int index = args[0].AsInteger();
            if (index < 0 || index >= static_cast<int>(items_.size())) {
                result = rt::Variant(static_cast<IDispatch*>(nullptr));
                return S_OK;
            }
            result = rt::Variant(items_[static_cast<size_t>(index)].Get());
            return S_OK;
        });
    }
    void Add(IDispatch* item)
    {
        items_.emplace_back(item);
        Set("length", rt::Variant(static_cast<int>(items_.size())));
    }
    size_t Count() const { return items_.size(); }

private:
    std::vector<rt::ComPtr<IDispatch>> items_;
};

// An element of a page with its tag name ("A", "AREA", "INPUT", "DIV", ...).
inline rt::ComPtr<TPropertyBag> MakeElement(const std::string& tagName)
{
    auto element = rt::MakeComObject<TPropertyBag>();
    element->Set("tagName", rt::Variant(tagName));
    return element;
}

// An embedded Flash player: answers the player's interface and has an IDispatch connection
// point for its events.
inline rt::ComPtr<TPropertyBag> MakeFlashElement()
{
    auto element = MakeElement("OBJECT");
    element->AddInterface(kFlashPlayerIID);
    element->AddConnectionPoint(IID_IDispatch);
    return element;
}

// The event object of a mouse press on source.
inline rt::ComPtr<TPropertyBag> MakeMouseEvent(IDispatch* source, int clientX = 10,
                                               int clientY = 10,
                                               const std::string& type = "mousedown")
{
    auto event = rt::MakeComObject<TPropertyBag>();
    event->Set("clientX", rt::Variant(clientX));
    event->Set("clientY", rt::Variant(clientY));
    event->Set("type", rt::Variant(type));
    event->Set("srcElement", rt::Variant(source));
    return event;
}

// ---- the document -------------------------------------------------------------------------------

class TFakeDocument : public TPropertyBag {
public:
    explicit TFakeDocument(const std::string& url)
        : body_(rt::MakeComObject<TPropertyBag>()), all_(rt::MakeComObject<TFakeCollection>()),
          links_(rt::MakeComObject<TFakeCollection>()), window_(rt::MakeComObject<TPropertyBag>())
    {
        Set("URL", rt::Variant(url));
        Set("body", rt::Variant(static_cast<IDispatch*>(body_.Get())));
        Set("all", rt::Variant(static_cast<IDispatch*>(all_.Get())));
        Set("links", rt::Variant(static_cast<IDispatch*>(links_.Get())));
        Set("parentWindow", rt::Variant(static_cast<IDispatch*>(window_.Get())));
        window_->AddConnectionPoint(kHTMLWindowEvents2IID);
        EnableContainer();
        // The handlers live in a map of their own, so the body does not hold itself.
        auto handlers = handlers_;
        body_->SetMethod("attachEvent",
                         [handlers](std::vector<rt::Variant>& args, rt::Variant& result) {
                             if (args.size() < 2)
                                 return DISP_E_BADPARAMCOUNT;
                             (*handlers)[LowerAscii(rt::VarToStr(args[0]))] = args[1].AsDispatch();
                             result = rt::Variant(true);
                             return S_OK;
                         });
        body_->SetMethod("detachEvent", [handlers](std::vector<rt::Variant>& args, rt::Variant&) {
            if (args.size() < 2)
                return DISP_E_BADPARAMCOUNT;
            auto it = handlers->find(LowerAscii(rt::VarToStr(args[0])));
            if (it != handlers->end() && it->second.Get() == args[1].AsDispatch())
                handlers->erase(it);
            return S_OK;
        });
    }

    TPropertyBag& Body() { return *body_.Get(); }
    TFakeCollection& All() { return *all_.Get(); }
    TFakeCollection& Links() { return *links_.Get(); }
    TPropertyBag& ParentWindow() { return *window_.Get(); }
    TFakeConnectionPoint& WindowEvents()
    {
        return *window_->FindConnectionPoint(kHTMLWindowEvents2IID);
    }
    // The page without a body (still loading): `body` answers a nil object.
    void RemoveBody() { Set("body", rt::Variant(static_cast<IDispatch*>(nullptr))); }
    // A frame of the page: a browser of its own with its own document.
    void AddFrame(IUnknown* frameBrowser) { AddEmbedding(frameBrowser); }

    // The handler attached to the body for the event ("onmousedown"), nil when none.
    IDispatch* Handler(const std::string& event) const
    {
        auto it = handlers_->find(LowerAscii(event));
        return it == handlers_->end() ? nullptr : it->second.Get();
    }
    // Calls the onmousedown handler as MSHTML does: DISPID 0 with the event object as the only
    // argument. E_FAIL when no handler is attached.
    HRESULT FireMouseDown(IDispatch* event)
    {
        IDispatch* handler = Handler("onmousedown");
        if (!handler)
            return E_FAIL;
        TEventArgs args;
        args.ByVal(rt::Variant(event));
        DISPPARAMS params = args.Params();
        VARIANT result;
        VariantInit(&result);
        const HRESULT answer = handler->Invoke(0, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                               &params, &result, nullptr, nullptr);
        VariantClear(&result);
        return answer;
    }

private:
    rt::ComPtr<TPropertyBag> body_;
    rt::ComPtr<TFakeCollection> all_;
    rt::ComPtr<TFakeCollection> links_;
    rt::ComPtr<TPropertyBag> window_;
    std::shared_ptr<std::map<std::string, rt::ComPtr<IDispatch>>> handlers_ =
        std::make_shared<std::map<std::string, rt::ComPtr<IDispatch>>>();
};

// ---- the browser --------------------------------------------------------------------------------

inline const char* FakeBrowserWindowClass()
{
    return TestBrowserWindowClass();
}

class TFakeBrowser
    : public rt::TInterfacedObject<
          rt::ComChain<TWebBrowserStub, IWebBrowser2, IWebBrowserApp, IWebBrowser, IDispatch>,
          IConnectionPointContainer> {
public:
    // What the browser answers; tests change these freely.
    std::wstring LocationURL = L"about:blank";
    READYSTATE ReadyState = READYSTATE_COMPLETE;
    rt::ComPtr<IDispatch> Document;
    std::wstring FullName = L"C:\\Program Files\\Internet Explorer\\iexplore.exe";
    // get_HWND fails (a browser whose window is gone).
    bool HwndFails = false;
    // "Navigate <url>" and "Navigate2 <url>", in call order.
    std::vector<std::string> Navigations;
    // "Silent <on>", "ShowBrowserBar <class> <show> <size>" and "Quit", in call order.
    std::vector<std::string> BarCalls;

    // A hidden child of the desktop rather than a top-level window: the test platform's X11
    // driver waits for a window manager when a top-level window goes.
    TFakeBrowser()
    {
        window_ = CreateWindowExA(0, FakeBrowserWindowClass(), "Fake browser",
                                  WS_CHILD | WS_CAPTION, 0, 0, 200, 150, GetDesktopWindow(),
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
        points_.Add(kWebBrowserEvents2IID, this);
        points_.Add(kWebBrowserEventsIID, this);
    }
    ~TFakeBrowser() override
    {
        if (window_)
            DestroyWindow(window_);
    }

    HWND Window() const { return window_; }
    TFakeConnectionPoint& Events2() { return *points_.Find(kWebBrowserEvents2IID); }
    TFakeConnectionPoint& Events() { return *points_.Find(kWebBrowserEventsIID); }
    // Shows a document: Document and LocationURL together.
    void ShowDocument(TFakeDocument* document)
    {
        Document = static_cast<IDispatch*>(document);
        LocationURL = rt::Variant(document->Get("URL")).AsWideString();
    }

    // DWebBrowserEvents2 events with the arguments the browser passes.
    HRESULT FireEvent2(DISPID id, TEventArgs& args, rt::Variant* result = nullptr)
    {
        return Events2().Fire(id, args, result);
    }
    HRESULT FireEvent2(DISPID id)
    {
        TEventArgs args;
        return Events2().Fire(id, args);
    }
    // BeforeNavigate2 (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel); pDisp is
    // this browser unless given.
    HRESULT FireBeforeNavigate2(const std::wstring& url, VARIANT_BOOL& cancel,
                                IDispatch* pDisp = nullptr)
    {
        VARIANT urlValue, flags, frame, postData, headers;
        urlValue.vt = VT_BSTR;
        urlValue.bstrVal = SysAllocString(url.c_str());
        flags.vt = VT_I4;
        flags.lVal = 0;
        frame.vt = VT_BSTR;
        frame.bstrVal = SysAllocString(L"");
        VariantInit(&postData);
        headers.vt = VT_BSTR;
        headers.bstrVal = SysAllocString(L"");
        TEventArgs args;
        args.ByVal(rt::Variant(pDisp ? pDisp
                                     : static_cast<IDispatch*>(static_cast<IWebBrowser2*>(this))))
            .ByRefVariant(&urlValue)
            .ByRefVariant(&flags)
            .ByRefVariant(&frame)
            .ByRefVariant(&postData)
            .ByRefVariant(&headers)
            .ByRefBool(&cancel);
        const HRESULT result = Events2().Fire(DISPID_BEFORENAVIGATE2, args);
        for (VARIANT* value : {&urlValue, &flags, &frame, &postData, &headers})
            VariantClear(value);
        return result;
    }
    // NewWindow2 (ppDisp, Cancel); what the sink puts into ppDisp is the caller's (release it).
    HRESULT FireNewWindow2(IDispatch*& newWindow, VARIANT_BOOL& cancel)
    {
        TEventArgs args;
        args.ByRefDispatch(&newWindow).ByRefBool(&cancel);
        return Events2().Fire(DISPID_NEWWINDOW2, args);
    }

    // ---- IConnectionPointContainer
    // ------------------------------------------------------------------

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override
    {
        return points_.FindConnectionPoint(iid, out);
    }

    // ---- what the toolbar uses of IWebBrowser2
    // ------------------------------------------------------

    HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* url) override
    {
        if (!url)
            return E_POINTER;
        *url = SysAllocString(LocationURL.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* window) override
    {
        if (!window)
            return E_POINTER;
        if (HwndFails)
            return E_FAIL;
        *window = reinterpret_cast<SHANDLE_PTR>(window_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* state) override
    {
        if (!state)
            return E_POINTER;
        *state = ReadyState;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** document) override
    {
        if (!document)
            return E_POINTER;
        *document = Document.Get();
        if (*document)
            (*document)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        *name = SysAllocString(FullName.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL silent) override
    {
        BarCalls.push_back(std::string("Silent ") + (silent ? "true" : "false"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShowBrowserBar(VARIANT* classID, VARIANT* show,
                                             VARIANT* size) override
    {
        std::string call = "ShowBrowserBar";
        for (VARIANT* argument : {classID, show, size})
            call += " " + (argument ? rt::Variant::FromRaw(*argument).AsString() : "<none>");
        BarCalls.push_back(call);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Quit() override
    {
        BarCalls.push_back("Quit");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override
    {
        Navigations.push_back("Navigate " +
                              rt::TBStr(std::wstring_view(url ? url : L"")).ToString());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT*, VARIANT*, VARIANT*,
                                        VARIANT*) override
    {
        VARIANT text;
        VariantInit(&text);
        if (!url || FAILED(VariantChangeType(&text, url, 0, VT_BSTR)))
            return E_INVALIDARG;
        rt::TBStr owned;
        owned.Attach(text.bstrVal);
        Navigations.push_back("Navigate2 " + owned.ToString());
        return S_OK;
    }

private:
    HWND window_ = nullptr;
    TConnectionPointList points_;
};

} // namespace browserfakes
