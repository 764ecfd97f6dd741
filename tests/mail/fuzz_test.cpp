// Mutated Mork texts and folder files: every read ends in a result or the reader's own error.
#include "mail/morkreader.h"
#include "mail/outlookexpress.h"
#include "mail/thunderbirdfolders.h"
#include "tests/mail/dbxbuilder.h"
#include "tests/mail/mailfixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace fuzz_test {

namespace {

const char* const MorkSeeds[] = {
    "// <!-- <mdb:mork:z v=\"1.4\"/> -->\r\n< <(a=c)> // (f=iso-8859-1)\r\n"
    "  (80=ns:msg:db:row:scope:folders:all)(81=ns:msg:db:table:kind:folders)(82=key)>\r\n"
    "<(90=C:\\\\Mail\\\\Inbox.msf)(91=a\\)b)>\r\n"
    "{1:^80 {(k^81:c)(s=9)[7(^82=x)]} 7 \r\n  [1(^82^90)(^83=$C3$A9)]\r\n  [-2F(^82=v\\\r\nw)]}\r\n"
    "{2:^80 {(k^81:c)} 1 2F }\r\n@$${3{@\r\n[1:^80(^82=z)]@$$}3}@\r\n",
    "<>\r\n{1:x {} [1(80=v)]}@\r\n{2:x {} }@",
};

std::string Mutate(std::string text, std::mt19937& random)
{
    static const std::string specials = "<>(){}[]^=\\$@/:\r\n -0123456789ABCDEF";
    const int steps = 1 + static_cast<int>(random() % 6);
    for (int step = 0; step < steps; ++step) {
        const size_t size = text.size();
        const size_t at = size == 0 ? 0 : random() % size;
        switch (random() % 6) {
        case 0:
            if (size > 0)
                text[at] = static_cast<char>(random());
            break;
        case 1:
            text.insert(at, 1, specials[random() % specials.size()]);
            break;
        case 2:
            text.erase(at, random() % 16);
            break;
        case 3:
            text.insert(at, text.substr(random() % (size + 1), random() % 64));
            break;
        case 4:
            text.resize(at);
            break;
        default:
            if (size > 0)
                text[at] = specials[random() % specials.size()];
            break;
        }
    }
    return text;
}

TEST(MailFuzz, MutatedMorkTextsEndInAResult)
{
    std::mt19937 random(20061);
    for (int i = 0; i < 10000; ++i) {
        const std::string text = Mutate(MorkSeeds[i % std::size(MorkSeeds)], random);
        SCOPED_TRACE(::testing::Message() << "case " << i);
        TMorkDatabaseReader reader;
        reader.UpdateRowsOutsideTables = (i & 1) != 0;
        const HRESULT result = reader.Run(text.data(), text.size());
        ASSERT_TRUE(result == SM_S_END || result == SM_E_UNEXPECTED_END) << std::hex << result;
        for (int32_t t = 0; t < reader.Tables().Count(); ++t)
            for (int32_t r = 0; r < reader.Tables().Item(t).RowCount(); ++r)
                reader.Tables().Item(t).Row(r).Cells.Count();
    }
}

// Numbers that push the format's counts and offsets to their edges.
uint32_t OddNumber(std::mt19937& random, uint32_t size)
{
    switch (random() % 5) {
    case 0:
        return 0;
    case 1:
        return 0xFFFFFFFF - random() % 4;
    case 2:
        return random() % (size + 64);
    case 3:
        return random() % 60;
    default:
        return static_cast<uint32_t>(random());
    }
}

TEST(MailFuzz, MutatedFolderFilesEndInAResultOrTheReadersError)
{
    TTestFolder folder;
    const std::string seed = SampleDbxStore();
    const std::string file = folder.Path() + "\\Folders.dbx";
    std::mt19937 random(1999);
    for (int i = 0; i < 10000; ++i) {
        std::string bytes = seed;
        const int steps = 1 + static_cast<int>(random() % 4);
        for (int step = 0; step < steps; ++step) {
            const uint32_t size = static_cast<uint32_t>(bytes.size());
            if (size <= 16)
                break;
            const uint32_t at = 8 + random() % (size - 12);
            if (random() % 8 == 0) {
                bytes.resize(8 + random() % (size - 8));
            } else if (random() % 2 == 0) {
                const uint32_t value = OddNumber(random, size);
                for (int b = 0; b < 4 && at + b < bytes.size(); ++b)
                    bytes[at + b] = static_cast<char>(value >> (8 * b));
            } else {
                bytes[at] = static_cast<char>(random());
            }
        }
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        SCOPED_TRACE(::testing::Message() << "case " << i);
        TDBXFileReader reader;
        try {
            reader.ReadFolders(file, "key");
        } catch (const EQPXOutlookExpressException&) {
        }
        for (int32_t r = 0; r < reader.GetCount(); ++r)
            reader.GetItem(r).GetFullPath();
    }
}

const char* const PrefsSeed =
    "user_pref(\"mail.server.server1.directory\", \"C:\\\\Mail\\\\Local Folders\");\r\n"
    "user_pref(\"mail.server.server1.directory-rel\", \"[ProfD]Mail/x/../Local Folders\");\r\n"
    "user_pref(\"mail.server.server1.name\", \"Local Folders\");\r\n"
    "user_pref(\"mail.server.server2.deferred_to_account\", \"account1\");\r\n"
    "user_pref(\"mail.server.server2.directory\", \"C:\\\\Mail\\\\pop\");\r\n"
    "user_pref(\"mail.server.server2.name\", \"Caf\xC3\xA9\");\r\n"
    "user_pref(\"prefs.converted-to-utf8\", true);\r\n";

TEST(MailFuzz, MutatedProfilesEndInAccountsAndFolders)
{
    TTestFolder folder;
    const std::string profile = folder.Path() + "\\";
    folder.Write("Mail\\Local Folders\\Inbox.msf", "");
    std::mt19937 random(2007);
    for (int i = 0; i < 1000; ++i) {
        folder.Write("prefs.js", Mutate(PrefsSeed, random));
        folder.Write("panacea.dat", Mutate(MorkSeeds[0], random));
        SCOPED_TRACE(::testing::Message() << "case " << i);
        TTBFolderTree tree(profile);
        for (const auto& account : tree.Accounts) {
            ASSERT_FALSE(account->Directory.empty());
            ASSERT_EQ(account->Directory.back(), '\\');
        }
    }
}

} // namespace

}  // namespace fuzz_test
