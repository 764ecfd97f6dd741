#include "mail/mapiservices.h"

#include "mail/mapierrors.h"
#include "mail/mapisession.h"

TQPXMsgService::TQPXMsgService(TQPXMsgServices& owner, const TQPXPropValues& row)
    : DisplayName(row.GetString(PR_DISPLAY_NAME)), DllName(row.GetString(PR_SERVICE_DLL_NAME)),
      EntryName(row.GetString(PR_SERVICE_ENTRY_NAME)), ServiceName(row.GetString(PR_SERVICE_NAME)),
      owner_(owner)
{
    if (row.HasProp(PR_SERVICE_UID)) {
        const UPropValue& uid = row.GetValue(PR_SERVICE_UID);
        ServiceUid.SetData(static_cast<int32_t>(uid.bin.cb), uid.bin.lpb);
    }
}

TQPXMsgServiceAdmin::~TQPXMsgServiceAdmin()
{
    services_.reset();
}

IMsgServiceAdmin* TQPXMsgServiceAdmin::GetAdminIntf()
{
    std::lock_guard guard(adminLock_);
    if (!asked_) {
        IMAPISession* session = session_.SessionIntf();
        if (session == nullptr)
            return nullptr;
        asked_ = true;
        CheckMapiResult(session->AdminServices(0, admin_.ReleaseAndGetAddressOf()), session);
    }
    return admin_.Get();
}

TQPXMsgServices* TQPXMsgServiceAdmin::GetMsgServices()
{
    std::lock_guard guard(servicesLock_);
    if (!services_)
        services_ = std::make_unique<TQPXMsgServices>(*this);
    return services_.get();
}

TQPXMsgServices::~TQPXMsgServices() = default;

void TQPXMsgServices::ReadServices()
{
    if (services_)
        return;
    try {
        IMsgServiceAdmin* admin = admin_.GetAdminIntf();
        if (admin == nullptr)
            return;
        auto services = std::make_unique<std::vector<std::unique_ptr<TQPXMsgService>>>();
        rt::ComPtr<IMAPITable> table;
        CheckMapiResult(admin->GetMsgServiceTable(0, table.GetAddressOf()), admin);
        TQPXRows rows(table.Get(), {PR_DISPLAY_NAME, PR_SERVICE_DLL_NAME, PR_SERVICE_ENTRY_NAME,
                                    PR_SERVICE_NAME, PR_SERVICE_UID});
        for (; !rows.IsEof(); rows.Next())
            services->push_back(std::make_unique<TQPXMsgService>(*this, rows.GetCurrent()));
        services_ = std::move(services);
    } catch (const EQPXMapiErrorWithCode&) {
        services_.reset();
    }
}

int32_t TQPXMsgServices::GetCount()
{
    std::lock_guard guard(lock_);
    ReadServices();
    return services_ ? static_cast<int32_t>(services_->size()) : 0;
}

TQPXMsgService* TQPXMsgServices::GetItem(int32_t index)
{
    std::lock_guard guard(lock_);
    ReadServices();
    if (!services_ || index < 0 || index >= static_cast<int32_t>(services_->size()))
        throw EQPXListIndexOutOfBounds("List index out of bounds: " + std::to_string(index));
    return (*services_)[index].get();
}
