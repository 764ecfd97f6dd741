// Entry ids, property-value sets, table rows and the error texts of the MAPI layer.
#include "tests/mail/mapifixtures.h"

#include "mail/mapierrors.h"
#include "mail/mapiprops.h"
#include "mail/mapisession.h"
#include "mail/mapistores.h"

namespace mapiprops_test {

namespace {

TEST(TMapiEntryID, LongTermByTheFirstFlagsByte)
{
    for (int first = 0; first < 256; ++first) {
        const BYTE bytes[] = {static_cast<BYTE>(first), 0, 0, 0, 1};
        EXPECT_EQ(TQPXEntryID(5, bytes).IsLongTerm(), first < 8) << first;
    }
    EXPECT_FALSE(TQPXEntryID().IsLongTerm());
    EXPECT_FALSE(TQPXEntryID(0, "\0").IsLongTerm());
}

TEST(TMapiEntryID, CopiesAndHexText)
{
    const BYTE bytes[] = {0, 171};
    TQPXEntryID id(2, bytes);
    EXPECT_EQ(id.ToHex(), "00AB");
    const TQPXEntryID copy(id);
    id.SetData(1, "\x7F");
    EXPECT_EQ(id.ToHex(), "7F");
    EXPECT_EQ(copy.ToHex(), "00AB");
    id.Clear();
    EXPECT_EQ(id.Size(), 0);
    EXPECT_EQ(id.Data(), nullptr);

    SPropValue binary{};
    binary.ulPropTag = PR_ENTRYID;
    binary.Value.bin = {2, const_cast<BYTE*>(bytes)};
    EXPECT_EQ(TQPXEntryID(binary).ToHex(), "00AB");
    SPropValue text{};
    text.ulPropTag = PR_DISPLAY_NAME;
    try {
        TQPXEntryID wrong(text);
        FAIL() << "no error";
    } catch (const EQPXMapiErrorWithCode& e) {
        EXPECT_EQ(e.ErrorCode(), 0u);
    }
}

TEST(TMapiErrors, TextsByCode)
{
    struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {1, "User aborted"},
        {5, "Insuffisient memory"},
        {21, "Ambiguous recipient"},
        {0x80040111, "The logon did not succeed, either because one or more of the parameters to "
                     "Profile were invalid or because there were too many sessions open already."},
        {0x80070057, "Invalid parameter or flag!"},
        {0x12345678, "Unknown MAPI error(0x12345678)"},
        {0, "Unknown MAPI error(0x00000000)"},
        {0x80040119, "Unknown MAPI error(0x80040119)"}, // extended, but no one to ask
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetMapiErrorText(static_cast<HRESULT>(c.code)), c.text) << c.code;
        EQPXMapiErrorWithCode error(static_cast<HRESULT>(c.code));
        EXPECT_EQ(error.Message(), c.text);
        EXPECT_EQ(error.ErrorCode(), c.code);
    }
    EXPECT_NO_THROW(CheckMapiResult(S_OK));
    EXPECT_NO_THROW(CheckMapiResult(MAPI_W_ERRORS_RETURNED));
    EXPECT_THROW(CheckMapiResult(E_FAIL), EQPXMapiErrorWithCode);
}

TEST(TMapiPropValues, RowValuesAndValuesThatCameBackAsErrors)
{
    char name[] = "Inbox";
    SPropValue values[3] = {};
    values[0].ulPropTag = ChangePropType(PR_ENTRYID, PT_ERROR);
    values[0].Value.err = MAPI_E_NOT_FOUND;
    values[1].ulPropTag = PR_DISPLAY_NAME;
    values[1].Value.lpszA = name;
    values[2].ulPropTag = PR_DISPLAY_NAME;
    values[2].Value.lpszA = nullptr;
    const SRow row{0, 3, values};
    const TQPXPropValues set(row);
    EXPECT_FALSE(set.Owned());
    EXPECT_EQ(set.Count(), 3u);
    EXPECT_FALSE(set.HasProp(PR_ENTRYID));
    EXPECT_TRUE(set.HasProp(PR_DISPLAY_NAME));
    EXPECT_FALSE(set.HasProp(ChangePropType(PR_DISPLAY_NAME, PT_UNSPECIFIED)));
    EXPECT_STREQ(set.GetValue(PR_DISPLAY_NAME).lpszA, "Inbox"); // the first of two
    try {
        set.GetValue(PR_ENTRYID);
        FAIL() << "no error";
    } catch (const EQPXMapiErrorWithCode& e) {
        EXPECT_EQ(e.ErrorCode(), 0x8004010Fu);
        EXPECT_EQ(e.Message(), "At least one recipient in the lpAdrList parameter cannot be "
                               "resolved.");
    }
    EXPECT_THROW(set.GetEntryID(PR_ENTRYID), EQPXMapiErrorWithCode);
}

using TMapiPropValuesTest = TMapiTest;

TEST_F(TMapiPropValuesTest, ReadWithAWarningKeepsTheValuesThatWereRead)
{
    {
        TQPXMapiSession session;
        ASSERT_TRUE(session.Logon());
        TQPXMsgStore* store = session.GetMsgStores()->GetItem(-2);
        IMsgStore* intf = store->GetMsgStoreIntf();
        ASSERT_NE(intf, nullptr);
        const TQPXPropValues values(intf, {PR_DISPLAY_NAME, PR_RESOURCE_FLAGS, PR_ENTRYID});
        EXPECT_TRUE(values.Owned());
        EXPECT_EQ(values.Count(), 3u);
        EXPECT_EQ(values.GetString(PR_DISPLAY_NAME), "Mailbox");
        EXPECT_FALSE(values.HasProp(PR_RESOURCE_FLAGS));
        EXPECT_EQ(values.GetEntryID(PR_ENTRYID)->ToHex(), "00000000AA01");
        EXPECT_TRUE(standin_.Logged("GetProps 00000000AA01 3001001E,30090003,0FFF0102 flags=0"));
    }
    standin_.ExpectAllReleased();
}

TEST_F(TMapiPropValuesTest, FailedReadOrAllocationRaises)
{
    TQPXMapiSession session;
    ASSERT_TRUE(session.Logon());
    IMsgStore* intf = session.GetMsgStores()->GetItem(-2)->GetMsgStoreIntf();
    ASSERT_NE(intf, nullptr);
    standin_.Load(std::string(sampleProfile) + "session\n fail MAPIAllocateBuffer 8007000E\n");
    try {
        TQPXPropValues values(intf, {PR_DISPLAY_NAME});
        FAIL() << "no error";
    } catch (const EQPXMapiErrorWithCode& e) {
        EXPECT_EQ(e.ErrorCode(), 0x8007000Eu);
    }
    EXPECT_EQ(standin_.Log(), ""); // nothing asked of the store
}

} // namespace

}  // namespace mapiprops_test
