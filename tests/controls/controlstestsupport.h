// What the controls' tests share: COM, the trace server and the forms' clean-up for a test; a
// preference frame that records what it is asked; a real component engine over a preferences
// definition (values below a scratch key); a live-content engine that serves the localised texts.
#pragma once

#include "forms/framework/application.h"
#include "forms/drawing/screen.h"
#include "runtime/core/handles.h"
#include "tests/controls/fakecontroltree.h"
#include "tests/screenshot.h"
#include "tests/toolbar/engine/kvotestsupport.h"
#include "toolbar/controls/options/preferenceframes.h"
#include "toolbar/engine/componentengine.h"
#include "toolbar/lib/branding/resourcestringsrepository.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>

// A preference frame that writes "<id>: Frame Load" / "Frame Save" to the link's log and
// publishes Value; Save raises when told to (and notes the cursor it ran under).
class TRecordingFrame : public toolbarcontrols::TBasePreferencesControlFrm {
public:
    explicit TRecordingFrame(HWND parent) : TBasePreferencesControlFrm(nullptr, parent)
    {
        SetBounds(0, 0, 120, 30);
    }
    void Load(toolbarengine::IKVOControlInternal* link) override { Note(link, "Frame Load"); }
    void Save(toolbarengine::IKVOControlInternal* link) override
    {
        SaveCursor = forms::Screen().Cursor();
        Note(link, "Frame Save");
        if (FailSave)
            throw rt::Exception("the frame could not save");
    }
    void GetValue(rt::Variant& value) override { value = rt::Variant(std::wstring(L"7")); }

    static inline bool FailSave = false;
    static inline forms::TCursor SaveCursor = 0;

private:
    static void Note(toolbarengine::IKVOControlInternal* link, const std::string& what)
    {
        if (auto* fake = dynamic_cast<TFakeControlTree*>(link))
            fake->Log().push_back(rt::WideToAnsi(fake->Id()) + ": " + what);
    }
};

// The five frame classes made by a factory while it lives (the recording frame unless given
// another; an empty factory: no frame); the library's own come back afterwards.
class TRecordingFrames {
public:
    explicit TRecordingFrames(toolbarcontrols::TPreferencesFrameFactory factory = [](HWND parent) {
        return new TRecordingFrame(parent);
    })
    {
        for (size_t i = 0; i < std::size(kNames); ++i)
            previous_[i] = toolbarcontrols::RegisterPreferencesFrame(kNames[i], factory);
        TRecordingFrame::FailSave = false;
    }
    ~TRecordingFrames()
    {
        for (size_t i = 0; i < std::size(kNames); ++i)
            toolbarcontrols::RegisterPreferencesFrame(kNames[i], previous_[i]);
    }

private:
    static constexpr const char* kNames[] = {
        "TPopupBlockerPreferencesFrm", "TCustomButtonsPreferencesControlFrm",
        "TComboBoxPreferencesControlFrm", "TDelayPreferencesControlFrm",
        "TWeatherPreferencesControlFrm"};
    toolbarcontrols::TPreferencesFrameFactory previous_[std::size(kNames)];
};

// COM and the trace server (EngineTest), and every form gone at the end.
class ControlsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        forms::Application().OnException = [this](rt::TPersistent*, std::exception_ptr error) {
            errors.push_back(error);
        };
    }
    void TearDown() override
    {
        forms::DoneApplication();
        forms::Application().OnException = nullptr;
        forms::Application().ProcessMessages();
        toolbarlib::ReleaseResourcestringsRepository();
        EngineTest::TearDown();
    }

    std::vector<std::exception_ptr> errors;
};

// A real component engine over a preferences definition (and an empty toolbar definition),
// its values persisted below the test's scratch key.
class RealEngineTest : public ValueTest {
protected:
    void SetUp() override
    {
        ValueTest::SetUp();
        toolbarlib::ReleaseBrandingManager();
        WriteBrandingFolder(folder_,
                            {{"ApplicationCore.ini",
                              "[ApplicationCore]\r\nUserValuePersistenceKeyLocation=\"" +
                                  ValuesKey() + "\"\r\nBaseToolbarKeyLocation=\"" + key_ +
                                  "\\Toolbar\"\r\nBaseToolbarGPOKeyLocation=\"" + key_ +
                                  "\\Policies\\\"\r\nBrandingID=\"" + brandingId_ + "\"\r\n"}});
        live_ = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        forms::Application().OnException = [this](rt::TPersistent*, std::exception_ptr error) {
            errors.push_back(error);
        };
    }
    void TearDown() override
    {
        forms::DoneApplication();
        forms::Application().OnException = nullptr;
        forms::Application().ProcessMessages();
        if (engine_)
            engine_->Finalize();
        engine_.Reset();
        toolbarlib::ReleaseResourcestringsRepository();
        ValueTest::TearDown();
    }

    // Writes a file into the engine's repository folder.
    void WriteRepositoryFile(const std::string& name, const std::string& bytes)
    {
        WriteFileBytes(folder_ + "\\" + name, bytes);
    }
    HRESULT Start(const std::string& preferences)
    {
        WriteRepositoryFile("toolbar.xml",
                            "<CONFIG><VALUE NAME=\"Unused\" DEFAULTVALUE=\"1\"/></CONFIG>");
        WriteRepositoryFile("preferences.xml", preferences);
        engine_ = rt::MakeComObject<toolbarengine::TComponentEngine>(L"Main");
        return engine_->Initialize(rt::TBStr(rt::AnsiToWide(folder_ + "\\toolbar.xml")).Get(),
                                   rt::TBStr(rt::AnsiToWide(folder_ + "\\preferences.xml")).Get(),
                                   live_.Get());
    }
    rt::ComPtr<toolbarengine::IKVOControls> Preferences()
    {
        rt::ComPtr<toolbarengine::IKVOControls> list;
        EXPECT_TRUE(toolbarengine::GetEngineControls(engine_.Get(), true, list));
        return list;
    }
    std::string Value(const wchar_t* name)
    {
        rt::Variant value;
        if (engine_->ValueManager()->GetValue(name, value) != S_OK)
            return "absent";
        return TScriptedActions::Text(value);
    }
    HRESULT Run(const std::wstring& name)
    {
        rt::Variant result;
        return toolbarengine::ExecuteEngineAction(engine_.Get(), name, nullptr, result);
    }

    rt::ComPtr<TFolderLiveContentEngine> live_;
    rt::ComPtr<toolbarengine::TComponentEngine> engine_;
    std::vector<std::exception_ptr> errors;
};

// Serves "Config\ApplicationResourcestrings.ini" with the given text to the localised-text
// repository while it lives.
class TLocalisedTexts final : public rt::TInterfacedObject<ILiveContentEngine> {
public:
    static std::unique_ptr<rt::TScopedSeam<toolbarlib::TLiveContentEngineFactory>>
    Serve(const std::string& text)
    {
        toolbarlib::ReleaseResourcestringsRepository();
        auto engine = rt::MakeComObject<TLocalisedTexts>();
        engine->text_ = text;
        return std::make_unique<rt::TScopedSeam<toolbarlib::TLiveContentEngineFactory>>(
            toolbarlib::SetLiveContentEngineFactoryOverride,
            toolbarlib::TLiveContentEngineFactory(
                [engine] { return rt::ComPtr<ILiveContentEngine>(engine.Get()); }));
    }

    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR, IStream** stream) override
    {
        CreateStreamOnHGlobal(nullptr, TRUE, stream);
        ULONG written = 0;
        (*stream)->Write(text_.data(), static_cast<ULONG>(text_.size()), &written);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LONG,
                                         LPCWSTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Uninitialize() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CheckIntegrity() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartUpdate() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReloadCurrentVersion() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteRepository() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddListener(IFileRepositoryUpdateListener*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveListener(IFileRepositoryUpdateListener*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRepository(IFileRepository**) override { return E_NOTIMPL; }

private:
    std::string text_;
};

// What the form's client area shows on the screen, painted anew and saved as a screenshot.
inline std::unique_ptr<forms::TBitmap> ShootForm(forms::TCustomForm& form, const std::string& name)
{
    RedrawWindow(form.Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    for (int i = 0; i < 10; ++i) {
        forms::Application().ProcessMessages();
        Sleep(10);
    }
    const int width = form.ClientWidth();
    const int height = form.ClientHeight();
    auto shot = std::make_unique<forms::TBitmap>(width, height, forms::pf24bit);
    {
        rt::TWindowDC dc(form.Handle());
        BitBlt(shot->Canvas().Handle(), 0, 0, width, height, dc.Get(), 0, 0, SRCCOPY);
    }
    if (!name.empty())
        SaveScreenshot(*shot, name);
    return shot;
}

inline void PumpMessages(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    do {
        forms::Application().ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() - start < milliseconds);
}
