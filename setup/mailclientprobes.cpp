#include "setup/mailclientprobes.h"

#include "foundation/system/sysinfo.h"
#include "mail/mailclients.h"
#include "mail/outlookexpress.h"
#include "runtime/files.h"

#include <mutex>

namespace setup {

namespace {

std::mutex overrideLock;
std::optional<TMailClientAnswers> answersOverride;

std::optional<TMailClientAnswers> Override()
{
    std::lock_guard<std::mutex> guard(overrideLock);
    return answersOverride;
}

} // namespace

void SetMailClientAnswersOverride(std::optional<TMailClientAnswers> Answers)
{
    std::lock_guard<std::mutex> guard(overrideLock);
    answersOverride = Answers;
}

bool IsOutlookExpressWithAddressBookAvailable()
{
    if (!IsOutlookExpressVersion(0, true) || !IsWindowsAddressBookAvailable())
        return false;
    if (GetIdentities(nullptr) < 1)
        return false;
    const std::string identity = GetDefaultIdentityId();
    if (identity.empty())
        return false;
    return rt::FileExists(GetOutlookExpressFoldersFile(GetStoreRoot(identity)));
}

bool ProbeMailClient(TMailClientProbe Probe)
{
    if (const std::optional<TMailClientAnswers> answers = Override()) {
        switch (Probe) {
        case mpOutlookConfigured:
            return answers->OutlookConfigured;
        case mpOutlookExpressMail:
            return answers->OutlookExpressMail;
        case mpOutlookExpressWithAddressBook:
            return answers->OutlookExpressWithAddressBook;
        case mpThunderbirdMail:
            return answers->ThunderbirdMail;
        case mpThunderbirdContacts:
            return answers->ThunderbirdContacts;
        case mpEudoraMail:
            return answers->EudoraMail;
        }
        return false;
    }
    switch (Probe) {
    case mpOutlookConfigured:
        return IsOutlookConfiguredFromVersion(1);
    case mpOutlookExpressMail:
        return IsOutlookExpressMailAvailable();
    case mpOutlookExpressWithAddressBook:
        return IsOutlookExpressWithAddressBookAvailable();
    case mpThunderbirdMail:
        return IsThunderbirdMailAvailable();
    case mpThunderbirdContacts:
        return IsThunderbirdContactsAvailable();
    case mpEudoraMail:
        return IsEudoraMailAvailable();
    }
    return false;
}

} // namespace setup
