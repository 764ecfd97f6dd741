// The message services of the logged-on profile, read from the service administration.
#pragma once

#include "mail/mapiprops.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TQPXMapiSession;
class TQPXMsgServices;

class TQPXMsgService : public TQPXExtendedMapiBase {
public:
    TQPXMsgService(TQPXMsgServices& owner, const TQPXPropValues& row);

    TQPXMsgServices& Owner() const { return owner_; }
    std::string DisplayName, DllName, EntryName, ServiceName;
    // Empty when the row has none.
    TQPXEntryID ServiceUid;

private:
    TQPXMsgServices& owner_;
};

class TQPXMsgServiceAdmin : public TQPXExtendedMapiBase {
public:
    explicit TQPXMsgServiceAdmin(TQPXMapiSession& session) : session_(session) {}
    ~TQPXMsgServiceAdmin() override;

    // Asked of the session once; raises EQPXMapiErrorWithCode when it refuses.
    IMsgServiceAdmin* GetAdminIntf();
    TQPXMsgServices* GetMsgServices();
    TQPXMapiSession& Session() const { return session_; }

private:
    TQPXMapiSession& session_;
    rt::ComPtr<IMsgServiceAdmin> admin_;
    bool asked_ = false;
    std::unique_ptr<TQPXMsgServices> services_;
    std::recursive_mutex adminLock_, servicesLock_;
};

// Read on the first request; a service table that cannot be read leaves the list empty and is
// read again on the next request.
class TQPXMsgServices : public TQPXExtendedMapiBase {
public:
    explicit TQPXMsgServices(TQPXMsgServiceAdmin& admin) : admin_(admin) {}
    ~TQPXMsgServices() override;

    int32_t GetCount();
    // Raises EQPXListIndexOutOfBounds outside the list.
    TQPXMsgService* GetItem(int32_t index);

private:
    void ReadServices();

    TQPXMsgServiceAdmin& admin_;
    std::unique_ptr<std::vector<std::unique_ptr<TQPXMsgService>>> services_;
    std::recursive_mutex lock_;
};
