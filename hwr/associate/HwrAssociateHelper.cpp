/*
 * Keeps one shared association engine per combination of data path, user dictionary path and
 * resource prefix, in a process-wide singleton whose records are guarded by one mutex.
 * InitVraEngineHandle either hands out an existing record and adds a use, or builds a new one. To
 * build one it derives the prefixed user dictionary name, copies the default user dictionary there
 * if the file is absent, loads both dictionaries, asks the engine core for its buffer size,
 * allocates that block and initialises the engine. ReleaseVraEngineHandle counts uses down by
 * handle and frees the record on the last release. Free tears down a record's engine, memory and
 * readers, and every failure after loading has begun goes through it.
 */
#include "HwrAssociateHelper.h"

#include <sys/stat.h>

#include <cstring>

#include "HwrLog.h"
#include "LibraryContext.h"
#include "hwrbase/ReplacingFile.h"
#include "vra_hwr.h"

namespace wa {
namespace {

// Function name shared by the log messages of the init path, including those written from
// CreateUserDict.
const char *const kInit = "HwrAssociateHelper::InitVraEngineHandle_i";

// Only a successful stat counts: a file that exists but cannot be stat'ed is treated as absent,
// and the caller then tries to create it.
bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Aligned for the engine core, which wants a pointer-aligned block.
uint8_t *AllocateBlock(uint32_t size) {
    // Rounds the size up to a multiple of 16, as aligned_alloc requires of its size argument; for
    // example 100 becomes 112. A null result is checked by the caller.
    return static_cast<uint8_t *>(std::aligned_alloc(16, (size + 15) & ~size_t{15}));
}

}  // namespace

HwrAssociateHelper &HwrAssociateHelper::Instance() {
    // Made on first use (the initialisation of a function's static is locked); destroyed when
    // the plug-in is unloaded.
    static HwrAssociateHelper helper;
    return helper;
}

// Frees every remaining record under the lock, whatever its use count.
HwrAssociateHelper::~HwrAssociateHelper() {
    qvcommon::CQThreadMutexGuard guard(lock_);
    for (auto &entry : records_)
        Free(*entry.second);
    records_.clear();
}

// This three-argument overload does no work and always reports HWR_ERR_NOT_SUPPORTED; the
// four-argument overload below is the one that builds engines.
int HwrAssociateHelper::InitVraEngineHandle(const std::string &, const std::string &, uint32_t &) {
    return HWR_ERR_NOT_SUPPORTED;
}

size_t HwrAssociateHelper::RecordCount() {
    qvcommon::CQThreadMutexGuard guard(lock_);
    return records_.size();
}

// The engine is only uninitialised when it was set, so a record that failed before iWWA_Init
// succeeded is torn down without that call; the engine goes first, before the memory block and the
// dictionary buffers it was given.
void HwrAssociateHelper::Free(AssociateEngineRecord &record) {
    if (record.engine)
        iWWA_Uninit(&record.engine);
    record.engineMemory.reset();
    record.userDict.Unload();
    record.systemDict.Unload();
}

// Creates the user's file as a copy of the default user dictionary of the prefix.
int HwrAssociateHelper::CreateUserDict(const std::string &userFile, const std::string &resPrefix) {
    QV_LOG_TRACE(QV_TAG_ASSOCIATE, kInit, " Load User Dict not exists:%s", userFile.c_str());
    const std::string defaultFile = qvcommon::GetResPath(resPrefix, "wa.user.dct");
    qvcommon::FileReader defaults;
    // Without the default there is nothing to copy; an empty user file would refuse every later
    // start, so none is made.
    if (!defaults.Load(defaultFile)) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kInit, " %s missing", defaultFile.c_str());
        return HWR_ERR_RESOURCE_MISSING;
    }
    QV_LOG_TRACE(QV_TAG_ASSOCIATE, kInit, " Load User Dict from:%s to:%s", defaultFile.c_str(),
                 userFile.c_str());
    // ReplaceFileContents writes a new file and renames it over userFile, so a failed copy leaves
    // no partial dictionary under that name.
    hwrbase::ReplaceFailure failure;
    if (hwrbase::ReplaceFileContents(
            userFile,
            std::string_view(reinterpret_cast<const char *>(defaults.Data()), defaults.Size()),
            &failure))
        return 0;
    // Only a failure to create the new file stops the start here, as HWR_ERR_CONFIG; a failure
    // while writing, flushing or renaming returns 0 and leaves the decision to the load that
    // follows.
    if (failure.stage == hwrbase::ReplaceFailure::kCreate) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kInit, " Open user dictionary file %s failed.(%s)",
                    userFile.c_str(), std::strerror(failure.error));
        return HWR_ERR_CONFIG;
    }
    // Nothing was left behind: the load below reports the file as missing.
    QV_LOG_FAIL(QV_TAG_ASSOCIATE, kInit,
                " fwrite() error! Writing user dictionary to file failed.");
    return 0;
}

int HwrAssociateHelper::InitVraEngineHandle(const std::string &dataPath,
                                            const std::string &userDictPath,
                                            const std::string &resPrefix,
                                            AssociateEngineRecord *&record) {
    QV_TRACE(QV_TAG_ASSOCIATE, "HwrAssociateHelper::InitVraEngineHandle");
    qvcommon::CQThreadMutexGuard guard(lock_);
    // The three strings are joined with no separator; callers passing the same three strings share
    // one record and one engine.
    const std::string key = dataPath + userDictPath + resPrefix;
    // A hit only adds a use: the caller gets the same record pointer, which stays valid until the
    // last matching release erases it.
    if (auto it = records_.find(key); it != records_.end()) {
        ++it->second->useCount;
        QV_LOG_TRACE(QV_TAG_ASSOCIATE, "HwrAssociateHelper::InitVraEngineHandle",
                     " fetch engine handle = %d", static_cast<int>(it->second->handle));
        record = it->second.get();
        return 0;
    }

    auto made = std::make_unique<AssociateEngineRecord>();
    AssociateEngineRecord &r = *made;
    const size_t slash = userDictPath.find_last_of('/');
    // The prefix goes in front of the file name, not the folder: "/data/u.dct" with prefix "zh_"
    // becomes "/data/zh_u.dct". A path without '/' is used unchanged, without the prefix.
    r.userDictPath = slash == std::string::npos ? userDictPath
                                                : userDictPath.substr(0, slash + 1) + resPrefix +
                                                      userDictPath.substr(slash + 1);
    const std::string systemFile = qvcommon::GetResPath(resPrefix, "wa.system.dct");
    int code = 0;
    // CreateUserDict is only tried for a missing file; its nonzero code returns before anything is
    // loaded, so there is nothing for Free to release.
    if (!Exists(r.userDictPath) && (code = CreateUserDict(r.userDictPath, resPrefix)) != 0)
        return code;
    QV_LOG_TRACE(QV_TAG_ASSOCIATE, kInit,
                 " InitVraEngineHandle_i user_dict_file_name:%s, sys_dict_file_name:%s",
                 r.userDictPath.c_str(), systemFile.c_str());
    using Source = std::pair<qvcommon::FileReader *, const std::string *>;
    // The user dictionary is loaded first, then the system one; the first that fails frees
    // whatever was loaded and ends the call.
    for (auto [reader, path] :
         {Source{&r.userDict, &r.userDictPath}, Source{&r.systemDict, &systemFile}}) {
        if (!reader->Load(*path)) {
            QV_LOG_FAIL(QV_TAG_ASSOCIATE, kInit, " %s missing", path->c_str());
            Free(r);
            return HWR_ERR_RESOURCE_MISSING;
        }
    }
    // The reader's buffer is its own heap block: keyed records are descrambled in it, in place.
    auto *system = const_cast<uint8_t *>(r.systemDict.Data());
    uint32_t size = 0;
    // The core reports the size of the working block it needs for these two dictionaries; the same
    // buffers and sizes must go to iWWA_Init below.
    code = iWWA_GetEngineSize(system, r.systemDict.Size(), r.userDict.Data(), r.userDict.Size(),
                              &size);
    if (code != iWWA_OK) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kInit, " Get Engine buffer size failed(%d).", code);
        Free(r);
        return HWR_ERR_ENGINE;
    }
    r.engineMemory.reset(AllocateBlock(size));
    if (!r.engineMemory) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kInit, " Get engine stack memory failed.");
        Free(r);
        return HWR_ERR_NO_MEMORY;
    }
    code = iWWA_Init(system, r.systemDict.Size(), r.userDict.Data(), r.userDict.Size(),
                     r.engineMemory.get(), size, &r.engine);
    if (code != iWWA_OK) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kInit, " Engine Init Failed(%d)", code);
        Free(r);
        return HWR_ERR_ENGINE;
    }
    // Key, handle and count are set only after init has succeeded, and the record enters the map
    // only at the end, so every record in the map holds a running engine. Handles come from a
    // counter that is only raised under the lock.
    r.key = key;
    r.handle = ++lastHandle_;
    r.useCount = 1;
    QV_LOG_TRACE(QV_TAG_ASSOCIATE, kInit, " engine init, key:%s pNewEngine = %d", key.c_str(),
                 static_cast<int>(r.handle));
    // The pointer is taken before the unique_ptr moves into the map; the record itself stays where
    // it is, so the pointer remains valid.
    record = made.get();
    records_.emplace(key, std::move(made));
    return 0;
}

// Finds the record by a linear walk over the map. An unknown handle and a release that leaves uses
// both return 0; only the last release frees the engine and drops the entry.
int HwrAssociateHelper::ReleaseVraEngineHandle(uint32_t handle) {
    static const char *kName = "HwrAssociateHelper::ReleaseVraEngineHandle";
    QV_TRACE(QV_TAG_ASSOCIATE, kName);
    qvcommon::CQThreadMutexGuard guard(lock_);
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        AssociateEngineRecord &r = *it->second;
        if (r.handle != handle)
            continue;
        // A count of 1 drops to 0 and falls through to the teardown; a count of 3 drops to 2 and
        // returns.
        if (--r.useCount >= 1)
            return 0;
        QV_LOG_TRACE(QV_TAG_ASSOCIATE, kName, " engine exit, handle = %d",
                     static_cast<int>(handle));
        Free(r);
        // Erasing destroys the record, so every pointer handed out for this key is dangling from
        // here on.
        records_.erase(it);
        return 0;
    }
    return 0;
}

}  // namespace wa
