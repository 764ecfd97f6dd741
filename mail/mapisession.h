// A MAPI session of one thread: logon and logoff, opening objects by entry id, comparing entry
// ids, and the registration of a program in the MAPI application list. Callers take their
// thread's session from mapithreads.h instead of creating one.
#pragma once

#include "mail/mapiprops.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class TQPXMsgStores;
class TQPXMsgServiceAdmin;

// What OpenEntry is asked to open; the gaps open nothing.
enum TMapiObjectKind : int32_t {
    mokMsgStore = 0,
    mokFolder = 2,
    mokABContainer = 3,
    mokMessage = 4,
    mokMailUser = 5,
    mokDistList = 7,
    mokMessageMail = 11,
    mokMessageContact = 12,
    mokAny = 13,
};

class TQPXMapiSession : public TQPXExtendedMapiBase {
public:
    TQPXMapiSession();
    // Logs off when logged on.
    ~TQPXMapiSession() override;

    // Nothing is touched unless Outlook has finished its first run; MAPI failures give false.
    bool Logon();
    // Raises EQPXMapiErrorWithCode when the provider refuses the logoff; the session is closed
    // and MAPI uninitialised all the same.
    void Logoff();
    bool LoggedOn() const { return loggedOn_; }

    IMAPISession* SessionIntf() const { return session_.Get(); }
    // Created on first use.
    TQPXMsgStores* GetMsgStores();
    TQPXMsgServiceAdmin* GetMsgServiceAdmin();

    // A new wrapper of the asked kind, or null when the object cannot be opened or is of another
    // kind. Reading the new object's properties may raise EQPXMapiErrorWithCode.
    std::unique_ptr<TQPXExtendedMapiBase> OpenEntry(const TQPXEntryID* entryId, int32_t kind,
                                                    ULONG flags);
    // True only for two present, non-empty ids that the provider reports equal.
    bool CompareEntryIDs(const TQPXEntryID* a, const TQPXEntryID* b);

    ULONG_PTR UIParam = 0;
    bool LogonUI = false;
    bool UseDefaultProfile = true;
    bool ShareSession = false;
    std::string ProfileName;
    std::string Password;
    bool NoCoInitialize = false;
    bool NoMail = false;

private:
    void FreeMembers();

    rt::ComPtr<IMAPISession> session_;
    bool loggedOn_ = false;
    std::recursive_mutex storesLock_;
    std::unique_ptr<TQPXMsgStores> stores_;
    std::recursive_mutex adminLock_;
    std::unique_ptr<TQPXMsgServiceAdmin> admin_;
};

// Adds or removes the program's value in HKEY_LOCAL_MACHINE's MAPI application list; false when
// the registry refuses (the key is opened, never created).
bool RegisterMapiApplication(const std::string& exeName);
bool UnregisterMapiApplication(const std::string& exeName);
