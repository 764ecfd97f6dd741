// Which mail clients have mail on this machine, as the setup's automatic configuration and its
// defaults ask it. The answers come from the mail-store readers; a test sets them all at once,
// since most clients cannot be installed under the test platform.
#pragma once

#include <optional>

namespace setup {

enum TMailClientProbe {
    mpOutlookConfigured,             // an Outlook of version 9.0 or later finished its first run
    mpOutlookExpressMail,            // the folder-store client has mail
    mpOutlookExpressWithAddressBook, // ... and the Windows Address Book can be read beside it
    mpThunderbirdMail,
    mpThunderbirdContacts,
    mpEudoraMail,
};

bool ProbeMailClient(TMailClientProbe Probe);

// The folder-store client is at least its first known version, the Windows Address Book library
// exists, and the default identity's store holds a folder file.
bool IsOutlookExpressWithAddressBookAvailable();

struct TMailClientAnswers {
    bool OutlookConfigured = false;
    bool OutlookExpressMail = false;
    bool OutlookExpressWithAddressBook = false;
    bool ThunderbirdMail = false;
    bool ThunderbirdContacts = false;
    bool EudoraMail = false;
};
// Every probe answers from the record; empty asks the machine again.
std::optional<TMailClientAnswers>
SetMailClientAnswersOverride(std::optional<TMailClientAnswers> Answers);

} // namespace setup
