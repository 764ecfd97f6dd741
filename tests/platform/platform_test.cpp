// What every other test program takes for granted about the machine. Each test fails with
// a message that says which part of the platform is missing.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace platform_test {

namespace {

std::string HexOf(const BYTE* data, DWORD size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (DWORD i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// A scratch key below HKCU, deleted when the test ends.
class ScratchKey {
public:
    ScratchKey()
    {
        path_ = "Software\\NexoraTests\\platform-" + std::to_string(GetCurrentProcessId());
        LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key_, nullptr);
        if (rc != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~ScratchKey()
    {
        if (key_)
            RegCloseKey(key_);
        // The shared parent stays: other test programs create keys below it at the same time.
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    }
    HKEY get() const { return key_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    HKEY key_ = nullptr;
};

}  // namespace

TEST(Platform, RunsUnderWineWithCodePage1252)
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    ASSERT_NE(ntdll, nullptr);
    EXPECT_NE(GetProcAddress(ntdll, "wine_get_version"), nullptr)
        << "the test programs are meant to run under Wine";
    EXPECT_EQ(GetACP(), 1252u) << "the test script pins LANG=C, which gives code page 1252";
}

TEST(Platform, RegistryRoundTripAndSmallBuffer)
{
    ScratchKey key;
    ASSERT_NE(key.get(), nullptr) << "cannot create HKCU\\" << key.path();

    const char value[] = "round trip";
    ASSERT_EQ(RegSetValueExA(key.get(), "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                             sizeof value),
              ERROR_SUCCESS);
    const DWORD number = 0x12345678;
    ASSERT_EQ(RegSetValueExA(key.get(), "Number", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_SUCCESS);

    char buffer[64] = {};
    DWORD type = 0, size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExA(key.get(), "Text", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(buffer, value);

    DWORD read = 0;
    size = sizeof read;
    ASSERT_EQ(RegQueryValueExA(key.get(), "Number", nullptr, &type, reinterpret_cast<BYTE*>(&read),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(read, number);

    // A buffer that is too small gives ERROR_MORE_DATA (234) and the size needed.
    char tiny[4];
    size = sizeof tiny;
    EXPECT_EQ(RegQueryValueExA(key.get(), "Text", nullptr, &type, reinterpret_cast<BYTE*>(tiny),
                               &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(ERROR_MORE_DATA, 234);
    EXPECT_EQ(size, static_cast<DWORD>(sizeof value));

    EXPECT_EQ(RegQueryValueExA(key.get(), "Missing", nullptr, &type, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
}

TEST(Platform, MsxmlDomLoadsXml)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        CLSID clsid;
        ASSERT_EQ(CLSIDFromProgID(L"Msxml2.DOMDocument", &clsid), S_OK)
            << "Msxml2.DOMDocument is not registered";
        IDispatch* dom = nullptr;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&dom)),
                  S_OK);

        // Late-bound, as scripts do: loadXML(text) then documentElement.nodeName.
        auto call = [&](IDispatch* target, const wchar_t* name, WORD flags, VARIANT* args,
                        UINT count, VARIANT* result) {
            DISPID id = 0;
            LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
            HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
            if (FAILED(hr))
                return hr;
            DISPPARAMS params = {args, nullptr, count, 0};
            return target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result,
                                  nullptr, nullptr);
        };

        VARIANT arg;
        VariantInit(&arg);
        arg.vt = VT_BSTR;
        arg.bstrVal = SysAllocString(L"<CONFIG><CONTROL TYPE=\"button\"/></CONFIG>");
        VARIANT ok;
        VariantInit(&ok);
        EXPECT_EQ(call(dom, L"loadXML", DISPATCH_METHOD, &arg, 1, &ok), S_OK);
        EXPECT_EQ(ok.vt, VT_BOOL);
        EXPECT_EQ(ok.boolVal, VARIANT_TRUE);
        VariantClear(&arg);

        VARIANT root;
        VariantInit(&root);
        ASSERT_EQ(call(dom, L"documentElement", DISPATCH_PROPERTYGET, nullptr, 0, &root), S_OK);
        ASSERT_EQ(root.vt, VT_DISPATCH);
        VARIANT name;
        VariantInit(&name);
        ASSERT_EQ(call(root.pdispVal, L"nodeName", DISPATCH_PROPERTYGET, nullptr, 0, &name), S_OK);
        ASSERT_EQ(name.vt, VT_BSTR);
        EXPECT_STREQ(name.bstrVal, L"CONFIG");
        VariantClear(&name);
        VariantClear(&root);

        // Malformed text is refused, not crashed on.
        arg.vt = VT_BSTR;
        arg.bstrVal = SysAllocString(L"<CONFIG><unclosed></CONFIG>");
        VariantInit(&ok);
        call(dom, L"loadXML", DISPATCH_METHOD, &arg, 1, &ok);
        EXPECT_EQ(ok.boolVal, VARIANT_FALSE);
        VariantClear(&arg);

        dom->Release();
    }
    CoUninitialize();
}

TEST(Platform, CryptoApiMd5)
{
    HCRYPTPROV provider = 0;
    ASSERT_TRUE(CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL,
                                     CRYPT_VERIFYCONTEXT))
        << "no CryptoAPI base provider, error " << GetLastError();
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(provider, CALG_MD5, 0, 0, &hash));
    const BYTE text[] = {'a', 'b', 'c'};
    ASSERT_TRUE(CryptHashData(hash, text, sizeof text, 0));
    BYTE digest[16];
    DWORD size = sizeof digest;
    ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0));
    EXPECT_EQ(HexOf(digest, size), "900150983cd24fb0d6963f7d28e17f72");
    CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
}

namespace {
UINT g_received = 0;
LPARAM g_receivedParam = 0;

LRESULT CALLBACK MessageOnlyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP + 7) {
        g_received = message;
        g_receivedParam = lParam;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace

TEST(Platform, PostedMessageReachesMessageOnlyWindow)
{
    WNDCLASSA cls = {};
    cls.lpfnWndProc = MessageOnlyProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "NexoraPlatformTestWindow";
    ASSERT_NE(RegisterClassA(&cls), 0);
    HWND window = CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  cls.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    // Posted from another thread, as the worker threads of the system do.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID param) -> DWORD {
            PostMessageA(static_cast<HWND>(param), WM_APP + 7, 0, 4242);
            return 0;
        },
        window, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);

    MSG msg;
    DWORD deadline = GetTickCount() + 5000;
    while (g_received == 0 && GetTickCount() < deadline) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            Sleep(1);
        }
    }
    EXPECT_EQ(g_received, static_cast<UINT>(WM_APP + 7));
    EXPECT_EQ(g_receivedParam, 4242);
    DestroyWindow(window);
    UnregisterClassA(cls.lpszClassName, cls.hInstance);
}

TEST(Platform, Amd64NsisPackageExtractsOneFile)
{
    const char* package = std::getenv("NEXORA_TEST_NSIS_PACKAGE");
    ASSERT_NE(package, nullptr) << "NEXORA_TEST_NSIS_PACKAGE is not set (run through ctest)";

    // The package is a 64-bit PE image.
    std::ifstream image(package, std::ios::binary);
    ASSERT_TRUE(image) << "no package at " << package << " (makensis fixture failed?)";
    IMAGE_DOS_HEADER dos = {};
    image.read(reinterpret_cast<char*>(&dos), sizeof dos);
    image.seekg(dos.e_lfanew + 4);
    IMAGE_FILE_HEADER file = {};
    image.read(reinterpret_cast<char*>(&file), sizeof file);
    EXPECT_EQ(file.Machine, IMAGE_FILE_MACHINE_AMD64);
    image.close();

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "nexora-nsis-" + std::to_string(GetCurrentProcessId());

    std::string command = std::string("\"") + package + "\" /S /D=" + folder;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << "error " << GetLastError();
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD exitCode = 99;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 0u);

    std::string extracted = folder + "\\payload.txt";
    std::ifstream in(extracted, std::ios::binary);
    ASSERT_TRUE(in) << extracted << " was not extracted";
    std::stringstream content;
    content << in.rdbuf();
    in.close();
    EXPECT_EQ(content.str(), "extracted by an amd64 package\r\n");

    DeleteFileA(extracted.c_str());
    RemoveDirectoryA(folder.c_str());
}

}  // namespace platform_test
