#include "forms/framework/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace component_test {

using namespace forms;

namespace {

// Records the notifications it gets and its own deletion.
class TProbe : public TComponent {
public:
    TProbe(TComponent* owner, std::vector<std::string>* log, std::string tag)
        : TComponent(owner), log_(log), tag_(std::move(tag))
    {
    }
    ~TProbe() override { log_->push_back("delete " + tag_); }
    TComponent* Ref = nullptr;
    int LoadedCalls = 0;

    void Refer(TComponent* other)
    {
        Ref = other;
        other->FreeNotification(this);
    }

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == opRemove && component == Ref) {
            Ref = nullptr;
            log_->push_back(tag_ + " lost its reference");
        }
        if (operation == opInsert)
            log_->push_back(tag_ + " saw an insert");
    }
    void Loaded() override
    {
        TComponent::Loaded();
        ++LoadedCalls;
        log_->push_back("loaded " + tag_);
    }

private:
    std::vector<std::string>* log_;
    std::string tag_;
};

} // namespace

TEST(Component, OwnerDeletesWhatItOwnsLastFirst)
{
    std::vector<std::string> log;
    auto* owner = new TProbe(nullptr, &log, "owner");
    auto* a = new TProbe(owner, &log, "a");
    new TProbe(owner, &log, "b");
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(a->Owner(), owner);
    EXPECT_EQ(a->ComponentIndex(), 0);
    log.clear();
    delete owner;
    EXPECT_EQ(log, (std::vector<std::string>{"delete owner", "delete b", "delete a"}));
}

TEST(Component, DeletingAnOwnedComponentTakesItOutOfItsOwner)
{
    std::vector<std::string> log;
    TProbe owner(nullptr, &log, "owner");
    auto* a = new TProbe(&owner, &log, "a");
    a->SetName("First");
    EXPECT_EQ(owner.FindComponent("first"), a); // names ignore case
    delete a;
    EXPECT_EQ(owner.ComponentCount(), 0);
    EXPECT_EQ(owner.FindComponent("First"), nullptr);
}

TEST(Component, FreeNotificationClearsReferencesBothWays)
{
    std::vector<std::string> log;
    auto* holder = new TProbe(nullptr, &log, "holder");
    auto* target = new TProbe(nullptr, &log, "target");
    holder->Refer(target);
    delete target;
    EXPECT_EQ(holder->Ref, nullptr);
    EXPECT_NE(std::find(log.begin(), log.end(), "holder lost its reference"), log.end());

    // The other way round: the holder goes first, the target must not call it later.
    auto* target2 = new TProbe(nullptr, &log, "target2");
    holder->Refer(target2);
    delete holder;
    delete target2; // would touch the deleted holder if the link stayed

    // RemoveFreeNotification drops the link.
    auto* h = new TProbe(nullptr, &log, "h");
    auto* t = new TProbe(nullptr, &log, "t");
    h->Refer(t);
    t->RemoveFreeNotification(h);
    delete t;
    EXPECT_NE(h->Ref, nullptr);
    delete h;
}

TEST(Component, OwnedComponentsHearOfTheirSiblings)
{
    std::vector<std::string> log;
    TProbe owner(nullptr, &log, "owner");
    auto* watcher = new TProbe(&owner, &log, "watcher");
    auto* other = new TProbe(&owner, &log, "other");
    watcher->Ref = other; // no free notification asked: the owner forwards removals anyway
    delete other;
    EXPECT_EQ(watcher->Ref, nullptr);
}

TEST(Component, NamesAreIdentifiersUniqueInTheirOwner)
{
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Button1");
    EXPECT_THROW(b->SetName("BUTTON1"), EComponentError);
    for (const char* bad : {"1abc", "a b", "a-b", "ä"}) {
        try {
            b->SetName(bad);
            ADD_FAILURE() << bad;
        } catch (const EComponentError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid component name");
        }
    }
    b->SetName("_b2");
    EXPECT_EQ(b->Name(), "_b2");
    b->SetName(""); // unnamed is fine, any number of times
    // A named component moving to an owner holding the name is refused.
    TComponent other(nullptr);
    auto* c = new TComponent(&other);
    c->SetName("Button1");
    EXPECT_THROW(owner.InsertComponent(c), EComponentError);
    EXPECT_EQ(c->Owner(), &other);
}

TEST(Component, LoadingStateAndLoadedOrder)
{
    std::vector<std::string> log;
    TProbe root(nullptr, &log, "root");
    auto* child = new TProbe(&root, &log, "child");
    root.BeginLoad();
    EXPECT_TRUE(child->ComponentState() & csLoading);
    log.clear();
    root.EndLoad();
    EXPECT_EQ(log, (std::vector<std::string>{"loaded root", "loaded child"}));
    EXPECT_FALSE(child->ComponentState() & csLoading);
    root.SetDesigning(true);
    EXPECT_TRUE(child->ComponentState() & csDesigning);
}

TEST(Component, OwnedComponentsAreMarkedDestroyingBeforeTheyGo)
{
    struct TSpy : TComponent {
        using TComponent::TComponent;
        TComponentState* seen = nullptr;
        ~TSpy() override { *seen = ComponentState(); }
    };
    TComponentState spyState = 0;
    auto* owner = new TComponent(nullptr);
    auto* spy = new TSpy(owner);
    spy->seen = &spyState;
    delete owner;
    EXPECT_TRUE(spyState & csDestroying);
}

}  // namespace component_test
