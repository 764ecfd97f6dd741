// The action convention: every object that does something on behalf of a toolbar definition is
// an action provider. It names the actions it answers and runs one by name with a property list
// of parameters, answering an HRESULT and a Variant result. Action names hold no "," and compare
// ignoring case (CompareStringW with case ignored), by the manager and by every provider.
#pragma once

#include "runtime/com/com.h"
#include "runtime/variants/variant.h"
#include "toolbar/lib/properties/propertylist.h"

#include <functional>
#include <string>
#include <vector>

namespace toolbarengine {

// The provider interface; COM calling convention, slot order fixed.
struct IActions : public IUnknown {
    // Appends the provider's names to *names (in and out), each after a "," when the text so far
    // is not empty. A negative answer makes registration fail.
    virtual HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) = 0;
    // Clears *result first; parameters may be nil. A name the provider does not answer is traced
    // at level 0 and gives E_FAIL.
    virtual HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name,
                                                    toolbarlib::IPropertyList* parameters,
                                                    VARIANT* result) = 0;
    // S_OK when the action may run on a worker thread; anything else means it may not.
    //
    // Threading contract: a provider that answers S_OK must tolerate being called from that
    // thread. The action manager then calls ExecuteAction on a worker thread of its own (COM
    // initialised apartment-threaded there) through the very pointer it holds from the owning
    // thread, without marshalling, while the owning thread may go on calling the same provider:
    // such a provider keeps its state under its own lock and uses no apartment-bound object
    // across threads. The manager takes the answer as that promise and asks nothing more of the
    // provider.
    virtual HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR name) = 0;
};

// Offered by providers whose actions can be told to give up the work they have in flight.
struct IKVOCancellableActions : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CancelPendingActions() = 0;
};

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::IActions, "9B03D6D3-D047-4F7A-BDFC-7E850714DBB5")
RT_DECLARE_UUID(toolbarengine::IKVOCancellableActions, "49E828E3-F21F-40F8-8021-A97B62CA756E")

namespace toolbarengine {

// The join with which providers list their names: text, then each name after a "," whenever
// the result so far is not empty (an empty name included).
std::wstring AppendToCommaText(std::wstring text, const std::vector<std::wstring>& names);
// The names of a comma text in order, empty pieces left out; pieces are not trimmed.
std::vector<std::wstring> SplitActionNames(const std::wstring& text);
// Whether two action names are the same, ignoring case as the system compares wide texts.
bool SameActionName(const std::wstring& a, const std::wstring& b);

// Why an action failed travels with its failing HRESULT as the thread's COM error object, so
// that whoever reports the failure further up (an event's trace) can say what failed. Set it
// right before answering the failure; take it right after the failing call (taking clears it).
void SetActionFailureText(const std::wstring& text);
// "" when the last failure left no reason.
std::wstring TakeActionFailureText();
// The reason for a failed call: the text it left, else the system's text for its HRESULT.
std::wstring ActionFailureReason(HRESULT result);

// The text of a BSTR (nil is the empty text), and a caller's BSTR replaced by a text.
std::wstring BStrText(BSTR text);
void ReplaceBStr(BSTR* target, const std::wstring& text);

// A provider's GetActionNames around a body that adds to the names so far.
HRESULT ProvideActionNames(BSTR* names, const std::function<HRESULT(std::wstring&)>& body);
// A provider's ExecuteAction around a body: the result cleared first, the body's result handed
// out, an exception traced at level 1 with the manager's text and its message, left as the
// failure's text (class, message and place) and answered with E_FAIL.
HRESULT ProvideAction(BSTR name, VARIANT* result,
                      const std::function<HRESULT(const std::wstring&, rt::Variant&)>& body);

} // namespace toolbarengine
