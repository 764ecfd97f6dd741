#include "setup/integration/mailclientprobes.h"

#include "foundation/system/sysinfo.h"
#include "mail/mailclients.h"
#include "mail/outlookexpress.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"

namespace setup {

namespace {

rt::TSeam<std::optional<TMailClientAnswers>> answersOverride;

std::optional<TMailClientAnswers> Override()
{
    return answersOverride.Get();
}

} // namespace

std::optional<TMailClientAnswers>
SetMailClientAnswersOverride(std::optional<TMailClientAnswers> Answers)
{
    return answersOverride.Set(Answers);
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
