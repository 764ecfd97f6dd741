// The sample package's script, read as text: every run of it that may be elevated turns on the
// redirection guard before it touches a file, and the runs of the installation's uninst.exe that
// load plug-ins only once their plug-ins folder lies beside them (never from the user's temporary
// folder). Under Wine the call answers TRUE and changes nothing, so only the script can show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace packagescript_test {

namespace {

// The script's instructions, trimmed, without blank lines and comments.
std::vector<std::string> Instructions()
{
    std::ifstream file(std::string(NEXORA_SOURCE_DIR) + "\\samples\\package\\quillfensearch.nsi");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';' || line[first] == '#')
            continue;
        const size_t last = line.find_last_not_of(" \t\r");
        lines.push_back(line.substr(first, last - first + 1));
    }
    return lines;
}

const char kGuard[] = "!insertmacro RedirectionGuard";

TEST(SetupPackageScript, TurnsOnTheRedirectionGuardFirstInEachElevatedRun)
{
    const std::vector<std::string> lines = Instructions();
    ASSERT_FALSE(lines.empty());
    // The policy 16 with the enforce flag in its DWORD flags word; the length is a SIZE_T.
    const auto macro = std::find(lines.begin(), lines.end(), "!macro RedirectionGuard");
    ASSERT_NE(macro, lines.end());
    ASSERT_LT(macro + 2, lines.end());
    EXPECT_EQ(macro[1], "System::Call 'kernel32::SetProcessMitigationPolicy(i 16, *i 1, p 4) i'");
    EXPECT_EQ(macro[2], "!macroend");

    // Each place: the instructions that lead to it; the guard must follow them at once.
    const std::vector<std::vector<std::string>> places = {
        // The double-clicked package, once its temporary folder is there (its plug-in unpacks
        // there), before it unpacks.
        {"Function InstallDoor", "Call MakeTemporaryFolder", "IfErrors 0 +3", "SetErrorLevel 1",
         "Return"},
        // "/INSTFILES", before it reads its switches' folder or writes.
        {"!insertmacro HasSwitch \"/INSTFILES\" $0", "StrCmp $0 1 0 door"},
        // "/FINALIZE" in the temporary folder the package unpacked into.
        {"finalize_here:"},
        // "/FINALIZE /D=" and "/FINISHREMOVAL": once their plug-ins folder lies in or beside the
        // installation.
        {"plugins:", "IfErrors 0 +3", "SetErrorLevel 1", "Return"},
        {"Call UsePluginsHere", "IfErrors 0 +3", "SetErrorLevel 1", "Goto done"},
    };
    std::vector<size_t> guarded;
    for (const std::vector<std::string>& place : places) {
        const auto found =
            std::search(lines.begin(), lines.end(), place.begin(), place.end());
        ASSERT_NE(found, lines.end()) << place.front();
        const auto next = found + static_cast<std::ptrdiff_t>(place.size());
        ASSERT_NE(next, lines.end()) << place.front();
        EXPECT_EQ(*next, kGuard) << "after " << place.back();
        guarded.push_back(static_cast<size_t>(next - lines.begin()));
    }
    // Nowhere else: in the other runs of uninst.exe the plug-in would unpack into the user's
    // temporary folder first.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == kGuard) {
            EXPECT_NE(std::find(guarded.begin(), guarded.end(), i), guarded.end())
                << "a guard at instruction " << i << " after " << lines[i - 1];
        }
    }
}

} // namespace

} // namespace packagescript_test
