// Components: objects with an owner that frees them, a name unique among the owner's
// components, free notifications between components that refer to each other, and the
// message dispatch that controls build on.
#pragma once

#include "forms/framework/messages.h"
#include "runtime/persistence/typinfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace forms {

// ComponentState flags.
enum TComponentStateFlag : uint32_t {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
    csAncestor = 1u << 5,
    csUpdating = 1u << 6,
    csFixups = 1u << 7,
    csFreeNotification = 1u << 8,
    csInline = 1u << 9,
    csDesignInstance = 1u << 10,
};
using TComponentState = uint32_t;

enum TOperation { opInsert, opRemove };

class EComponentError : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EComponentError"; }
};

class TComponent : public rt::TPersistent {
    RT_PUBLISHED
public:
    // An owned component is made with new; its owner deletes it (last owned first) when the
    // owner goes. Deleting it earlier takes it out of its owner.
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;
    // Position among the owner's components; -1 without an owner.
    int ComponentIndex() const;
    // The owned component of that name (ignoring case), or null.
    TComponent* FindComponent(const std::string& name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Deletes every owned component, last first.
    void DestroyComponents();

    const std::string& Name() const { return name_; }
    // EComponentError "'<name>' is not a valid component name" for a name that is not an
    // identifier, "A component named <name> already exists" for a name the owner holds.
    virtual void SetName(const std::string& name);
    intptr_t Tag() const { return tag_; }
    void SetTag(intptr_t tag) { tag_ = tag; }

    TComponentState ComponentState() const { return state_; }
    // Design state for this component and all it owns (tests and design tools).
    void SetDesigning(bool value);

    // Asks component to call Notification(this, opRemove) when this component goes, and this
    // component to tell component the same: references between two components drop both ways.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Creating a component tree in code as a reader would: BeginLoad marks this component and
    // everything it owns csLoading, EndLoad clears it and calls Loaded on each, this one first.
    void BeginLoad();
    void EndLoad();

    // Sends a message to the component's message handlers (Dispatch of the most derived class);
    // handlers that do not take a message pass it to their base class's Dispatch, the last one
    // to DefaultHandler.
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);

protected:
    // Called when a component this one refers to, or one it owns, is inserted or removed; the
    // base forwards it to every owned component.
    virtual void Notification(TComponent* component, TOperation operation);
    // After the component tree was loaded; the base clears csLoading.
    virtual void Loaded();
    // Marks this component and what it owns as being destroyed.
    void Destroying();
    void SetComponentStateFlag(TComponentStateFlag flag, bool on);

private:
    void Insert(TComponent* component);
    void Remove(TComponent* component);
    void AddFreeNotify(TComponent* component);
    void RemoveFreeNotify(TComponent* component);

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    std::string name_;
    intptr_t tag_ = 0;
    TComponentState state_ = 0;
};

} // namespace forms
