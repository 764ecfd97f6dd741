// The message stores of a logged-on profile, their folder trees and default folders.
#pragma once

#include "mail/mapiprops.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TQPXMapiSession;
class TQPXMsgStore;
class TQPXMapiFolder;

// The store's receive folder for "IPM": S_OK, MAPI_E_NOT_FOUND, or E_FAIL for anything else and
// for a null store. The caller frees the id with MapiFreeBuffer.
HRESULT GetStoreReceiveFolder(IMsgStore* store, ULONG& size, ENTRYID*& entryId);

// The session's store list. Every GetCount and GetItem reads the store table again and adds the
// stores not listed yet, so a store added to the profile shows up; a table that cannot be read
// empties the list (pointers from GetItem then die with it).
class TQPXMsgStores : public TQPXExtendedMapiBase {
public:
    explicit TQPXMsgStores(TQPXMapiSession& session) : session_(session) {}
    ~TQPXMsgStores() override;

    int32_t GetCount();
    // -2 gives the default store; an index outside the list raises EQPXListIndexOutOfBounds.
    TQPXMsgStore* GetItem(int32_t index);
    int32_t DefaultIndex() const { return defaultIndex_; }
    TQPXMapiSession& Session() const { return session_; }

private:
    void ReadStores();
    bool IsSkippedService(const TQPXPropValues& row);

    std::recursive_mutex lock_;
    TQPXMapiSession& session_;
    std::unique_ptr<std::vector<std::unique_ptr<TQPXMsgStore>>> stores_;
    int32_t defaultIndex_ = -1;
};

// Default folders by kind.
enum TDefaultFolderKind : int32_t {
    dfNone = 0,
    dfInbox = 1,
    dfSentItems = 2,
    dfOutbox = 3,
    dfDeletedItems = 4,
};

class TQPXMsgStore : public TQPXExtendedMapiBase {
public:
    // A row of the store table.
    TQPXMsgStore(TQPXMsgStores& owner, const TQPXPropValues& row);
    // A store opened by entry id; reads its properties at once (failures raise).
    TQPXMsgStore(TQPXMapiSession& session, IMsgStore* store);
    ~TQPXMsgStore() override;

    // Null when the store cannot be opened.
    IMsgStore* GetMsgStoreIntf();
    // The permanent id; null while the store cannot be opened.
    const TQPXEntryID* GetEntryID();
    // Empty when the store cannot be opened or has no name.
    std::string GetDisplayName();
    // The top of the interpersonal message tree; raises when the store lacks it.
    TQPXMapiFolder* GetIpmSubtree();
    // A direct child of the top folder; null when not found or on any MAPI error.
    TQPXMapiFolder* GetDefaultFolder(int32_t kind);
    bool CompareEntryIDs(const TQPXEntryID* a, const TQPXEntryID* b);
    TQPXMapiSession& GetSession() const;

    bool IsDefault() const { return isDefault_; }
    const TQPXEntryID* TableEntryID() const { return tableEntryId_.get(); }

private:
    TQPXMsgStores* owner_ = nullptr;
    TQPXMapiSession* session_ = nullptr;
    rt::ComPtr<IMsgStore> store_;
    std::unique_ptr<TQPXEntryID> tableEntryId_;
    bool isDefault_ = false;
    std::string displayName_;
    std::unique_ptr<TQPXMapiFolder> ipmSubtree_;
    std::unique_ptr<TQPXEntryID> defaultFolderIds_[5];
    const TQPXEntryID* permanentId_ = nullptr;
    std::unique_ptr<TQPXEntryID> ownPermanentId_;
    std::recursive_mutex subtreeLock_, storeLock_, defaultFoldersLock_, entryIdLock_, nameLock_;
};

class TQPXMapiSubFolders;
class TQPXMapiFolderMessages;

class TQPXMapiFolder : public TQPXExtendedMapiBase {
public:
    // A folder of a store by entry id (copied).
    TQPXMapiFolder(TQPXMsgStore& store, const TQPXEntryID& entryId);
    // A folder opened by entry id; reads PR_ENTRYID at once (failures raise).
    TQPXMapiFolder(TQPXMapiSession& session, IMAPIFolder* folder);
    ~TQPXMapiFolder() override;

    // Raise EQPXMapiErrorWithCode when the folder cannot be opened or lacks the property.
    IMAPIFolder* GetFolderIntf();
    std::string GetDisplayName();
    const TQPXEntryID* GetEntryID();
    // The store that holds the folder, opened when it was not given; null when it cannot be.
    TQPXMsgStore* GetMsgStore();
    // One of the store's additional special folders (conflicts, synchronisation issues ...).
    bool IsAdditionalSpecialFolder();

    const TQPXEntryID& GivenEntryID() const { return *entryId_; }
    TQPXMapiSession& GetSession() const { return *session_; }
    TQPXMapiSubFolders& SubFolders() { return *subFolders_; }
    TQPXMapiFolderMessages& Messages() { return *messages_; }

private:
    TQPXMsgStore* store_ = nullptr;
    std::unique_ptr<TQPXMsgStore> ownStore_;
    TQPXMapiSession* session_ = nullptr;
    rt::ComPtr<IMAPIFolder> folder_;
    std::unique_ptr<TQPXEntryID> entryId_;
    std::string displayName_;
    bool hasDisplayName_ = false;
    std::unique_ptr<TQPXMapiSubFolders> subFolders_;
    std::unique_ptr<TQPXMapiFolderMessages> messages_;
    const TQPXEntryID* permanentId_ = nullptr;
    std::unique_ptr<TQPXEntryID> ownPermanentId_;
    std::recursive_mutex nameLock_, folderLock_, entryIdLock_, storeLock_;
};

// The direct children of a folder, read from its hierarchy table on first request; reading
// failures raise EQPXMapiErrorWithCode and are tried again on the next request.
class TQPXMapiSubFolders : public TQPXExtendedMapiBase {
public:
    explicit TQPXMapiSubFolders(TQPXMapiFolder& parent) : parent_(parent) {}
    ~TQPXMapiSubFolders() override;

    int32_t GetCount();
    // Raises EQPXListIndexOutOfBounds outside the list.
    TQPXMapiFolder* GetItem(int32_t index);
    // The first child whose id the store reports equal; null when none.
    TQPXMapiFolder* FindByEntryID(const TQPXEntryID& entryId);

private:
    void ReadSubFolders();

    std::recursive_mutex lock_;
    TQPXMapiFolder& parent_;
    std::unique_ptr<std::vector<std::unique_ptr<TQPXMapiFolder>>> folders_;
};

// A holder for a folder's messages; nothing here reads them.
class TQPXMapiFolderMessages : public TQPXExtendedMapiBase {
public:
    explicit TQPXMapiFolderMessages(TQPXMapiFolder& folder) : folder_(folder) {}
    TQPXMapiFolder& Folder() const { return folder_; }

private:
    std::recursive_mutex lock_;
    TQPXMapiFolder& folder_;
};
