// Screenshots of pages in the skinned wizard (build/screenshots/wizard_<page>.png): the skin
// around the page is checked, a page's controls can be checked for being drawn over the skin's
// paper, and a job page is shot halfway through a scripted job that waits to be released.
#pragma once

#include "tests/setupwizard/wizardtest.h"

#include <memory>
#include <string>
#include <vector>

// Fixture: a wizard test fixture (with `wizard`); JobPage: the job page class whose Jobs are
// replaced.
template <class Fixture, class JobPage> class TWizardScreens : public Fixture {
protected:
    // The page area's top left corner in the wizard's client area.
    static constexpr int kPageLeft = 40;
    static constexpr int kPageTop = 103;

    std::unique_ptr<forms::TBitmap> Shoot(const std::string& name)
    {
        this->wizard->Repaint();
        Fixture::Pump(100);
        auto shot = CaptureForm(*this->wizard, "wizard_" + name);
        // The skin's header band and the paper body around the page.
        EXPECT_TRUE(Near(PixelAt(*shot, 300, 5), RGB(0x2A, 0x6D, 0x7D), 24)) << name;
        EXPECT_TRUE(Near(PixelAt(*shot, 4, 200), RGB(0xF4, 0xF1, 0xEA), 2)) << name;
        return shot;
    }
    // Whether some pixel of the control's area differs from the skin's paper.
    static bool DrawnOver(forms::TBitmap& shot, forms::TControl& control)
    {
        forms::TPoint origin{0, 0};
        for (forms::TControl* c = &control; c != nullptr && c->Parent() != nullptr;
             c = c->Parent()) {
            if (dynamic_cast<TSetupBasePageFrm*>(c) != nullptr)
                break;
            origin.x += c->Left();
            origin.y += c->Top();
        }
        for (int y = 0; y < control.Height(); ++y)
            for (int x = 0; x < control.Width(); ++x)
                if (!Near(PixelAt(shot, kPageLeft + origin.x + x, kPageTop + origin.y + y),
                          RGB(0xF4, 0xF1, 0xEA), 8))
                    return true;
        return false;
    }
    // The text the first job of a product's job list shows when it runs forward.
    static std::string FirstJobText(const TSetupBatchJobList& jobs)
    {
        std::string text;
        if (jobs.GetCount() > 0)
            jobs.GetJob(0)->GetDescription(kDirectionForward, text);
        return text;
    }
    // The page's jobs replaced by one that stops halfway until released; it shows the text
    // given, or else the text of the page's own first job. Each such job waits on events of its
    // own: a release meant for one page must not let the job of the page after it run through
    // (the wizard enters that page, and starts its job, before the release could be taken back).
    void HalfwayJob(JobPage& page, const std::string& description = {})
    {
        const std::string shown = description.empty() ? FirstJobText(page.Jobs) : description;
        page.Jobs.Clear();
        THalfway& halfway = *halfways_.emplace_back(std::make_unique<THalfway>());
        auto job = std::make_unique<TScriptedJob>(log, shown);
        job->Shown = shown;
        job->Progress = {50};
        job->Reached = &halfway.Reached;
        job->WaitFor = &halfway.Release;
        page.Jobs.Add(std::move(job), 1, 100);
    }
    // Whether the page's halfway job waits now (false for a page without one).
    bool WaitsHalfway(JobPage& page)
    {
        TScriptedJob* job = HalfwayJobOf(page);
        return job != nullptr && job->Reached->WaitFor(0) == rt::wrSignaled;
    }
    // Handles messages until the page's halfway job waits; false when it does not in time.
    bool PumpUntilHalfway(JobPage& page)
    {
        return Fixture::PumpUntil([&] { return WaitsHalfway(page); });
    }
    // Lets the page's halfway job end.
    void Release(JobPage& page)
    {
        if (TScriptedJob* job = HalfwayJobOf(page))
            job->WaitFor->SetEvent();
    }
    // Lets every halfway job end, the ones still to run too.
    void ReleaseAll()
    {
        for (const auto& halfway : halfways_)
            halfway->Release.SetEvent();
    }
    // Shoots the job page while its job waits halfway, then lets the job end and the wizard
    // move on. The run can be neither cancelled nor closed meanwhile.
    void ShootJobPage(JobPage& page, const std::string& name)
    {
        ASSERT_EQ(this->wizard->CurrentPage, &page);
        ASSERT_TRUE(PumpUntilHalfway(page));
        EXPECT_TRUE(this->wizard->CancelBlocked);
        EXPECT_FALSE(this->wizard->CancelBtn->Enabled());
        auto shot = Shoot(name);
        EXPECT_TRUE(DrawnOver(*shot, *page.ProgressBar));
        Release(page);
        ASSERT_TRUE(Fixture::PumpUntil([&] { return this->wizard->CurrentPage != &page; }, 15000));
    }

    TScriptedJob::TLog log;

private:
    struct THalfway {
        rt::TEvent Reached;
        rt::TEvent Release;
    };
    static TScriptedJob* HalfwayJobOf(JobPage& page)
    {
        auto* job =
            page.Jobs.GetCount() == 1 ? dynamic_cast<TScriptedJob*>(page.Jobs.GetJob(0)) : nullptr;
        return job != nullptr && job->Reached != nullptr && job->WaitFor != nullptr ? job : nullptr;
    }
    // Kept for the fixture's life: a job may wait on its events until its page is gone.
    std::vector<std::unique_ptr<THalfway>> halfways_;
};
