// A windowed control that hosts an ActiveX object (by class id) in its window, and the web
// browser control over the system's browser object.
//
// TOleControl is the object's container: it gives the object a site (client site, in-place site
// and frame), activates it in place once the control has a window, keeps it the control's size,
// and deactivates and closes it before the window goes. What the site answers beyond that is the
// subclass's: the site's QueryInterface asks SiteQueryInterface first (a document host answers
// IDocHostUIHandler there, say), and the site's IDispatch asks GetAmbientProperty.
#pragma once

#include "forms/framework/controls.h"
#include "runtime/com/com.h"

#include <exdisp.h>
#include <ocidl.h>
#include <oleidl.h>

#include <functional>
#include <string>

namespace forms {

class TOleControlSite;

class TOleControl : public TWinControl {
    RT_PUBLISHED
public:
    // Creates the object now; EOleSysError when the class cannot be created or refuses the site.
    TOleControl(TComponent* owner, const CLSID& classID);
    ~TOleControl() override;

    const CLSID& ClassID() const { return classID_; }
    // The object (never nil after construction).
    IOleObject* OleObject() const { return oleObject_.Get(); }
    // The object's in-place interface while it is active in place, else nil.
    IOleInPlaceObject* InPlaceObject() const { return inPlaceObject_.Get(); }
    bool InPlaceActive() const { return static_cast<bool>(inPlaceObject_); }

    // Connects a sink to the object's connection point for iid; the cookie, or -1 (as a DWORD)
    // when the object has no such point or refuses. DisconnectEvents with -1 does nothing.
    DWORD ConnectEvents(REFIID iid, IUnknown* sink);
    void DisconnectEvents(REFIID iid, DWORD cookie);

    // Runs a verb of the object in this control's window (OLEIVERB_UIACTIVATE, ...).
    HRESULT DoObjectVerb(LONG verb);

    static constexpr DWORD kNoCookie = static_cast<DWORD>(-1);

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& message) override;

    // The site's QueryInterface for what the site itself does not answer (and before it answers
    // IDispatch): S_OK with an added reference, or E_NOINTERFACE.
    virtual HRESULT SiteQueryInterface(REFIID iid, void** object);
    // An ambient property the object asks the site's IDispatch for; DISP_E_MEMBERNOTFOUND when
    // the control has none.
    virtual HRESULT GetAmbientProperty(DISPID id, VARIANT* value);

private:
    friend class TOleControlSite;
    rt::ComPtr<IConnectionPoint> FindConnectionPoint(REFIID iid) const;
    void ActivateInPlace();
    void DeactivateInPlace();
    void UpdateObjectRects();
    void CloseObject();

    CLSID classID_;
    rt::ComPtr<IOleObject> oleObject_;
    rt::ComPtr<IOleInPlaceObject> inPlaceObject_;
    rt::ComPtr<TOleControlSite> site_;
};

// The system's web browser object in a control. Its DWebBrowserEvents2 and DWebBrowserEvents
// events arrive at BrowserEvent (and OnBrowserEvent); the two cookies are -1 while unconnected.
class TWebBrowser : public TOleControl {
    RT_PUBLISHED
public:
    explicit TWebBrowser(TComponent* owner);
    ~TWebBrowser() override;

    IWebBrowser2* DefaultInterface() const { return browser_.Get(); }
    HRESULT Navigate(const std::wstring& url);
    // The loaded document, or nil.
    virtual rt::ComPtr<IDispatch> Document() const;
    READYSTATE ReadyState() const;
    bool Busy() const;

    DWORD Events2Cookie() const { return events2Cookie_; }
    DWORD EventsCookie() const { return eventsCookie_; }
    // (Re)connects both event points; a connected point is first disconnected.
    void ConnectBrowserEvents();
    void DisconnectBrowserEvents();

    // Every browser event: the dispatch id and its parameters as the browser passed them, and
    // whether it came from the DWebBrowserEvents2 point.
    std::function<void(DISPID id, DISPPARAMS& params, bool events2)> OnBrowserEvent;

protected:
    virtual void BrowserEvent(DISPID id, DISPPARAMS& params, bool events2);

private:
    class TEventSink;
    rt::ComPtr<IWebBrowser2> browser_;
    rt::ComPtr<TEventSink> sink2_;
    rt::ComPtr<TEventSink> sink1_;
    DWORD events2Cookie_ = kNoCookie;
    DWORD eventsCookie_ = kNoCookie;
};

} // namespace forms
