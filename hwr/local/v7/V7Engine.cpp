// The V7 engine object: the checked sections of the main and additional resources.
#include <cstring>
#include <new>

#include "hwrbase/KeyedScramble.h"
#include "SectionedResource.h"
#include "V7EngineRecord.h"

using v7::SectionedResource;

namespace {

// Rounds up to a multiple of 8, for example 13 to 16, so each unscrambled copy begins at an 8-byte
// offset in the engine memory.
constexpr size_t Align8(size_t n) {
    return (n + 7) / 8 * 8;
}

// Where sections 0 and 1 of one resource lie in its image, their data lengths, and whether the
// resource has a key (and so stores its data scrambled).
struct Sections {
    const unsigned char *data[2] = {nullptr, nullptr};
    uint32_t size[2] = {0, 0};
    bool keyed = false;
};

// Sections 0 and 1 of a resource; kWfsInvalidResource when the image or a section is bad.
int ReadSections(const void *image, size_t size, Sections *out) {
    if (!SectionedResource::IsValid(image, size))
        return kWfsInvalidResource;
    // Both sections must exist; a resource whose chain holds only one record is refused.
    for (int i = 0; i < 2; ++i)
        if (!SectionedResource::Section(image, size, i, &out->data[i], &out->size[i]))
            return kWfsInvalidResource;
    out->keyed = !SectionedResource::Key(image).empty();
    return 0;
}

size_t CopyBytes(const Sections &s) {
    // Plain sections are read in place and need no memory; keyed ones need room for a descrambled
    // copy of each, so sizes 10 and 20 need 16 + 24 = 40 bytes.
    return s.keyed ? Align8(s.size[0]) + Align8(s.size[1]) : 0;
}

}  // namespace

int iWFS_Engine_GetStackSize(const void *mainResource, size_t mainSize,
                             const void *additionalResource, size_t additionalSize, size_t *size) {
    if (!mainResource || !size)
        return kWfsBadArgument;
    Sections main, additional;
    if (int code = ReadSections(mainResource, mainSize, &main))
        return code;
    // The additional resource is optional; when it is absent it adds nothing to the size.
    if (additionalResource) {
        if (int code = ReadSections(additionalResource, additionalSize, &additional))
            return code;
    }
    *size = Align8(sizeof(iWFS_Engine)) + CopyBytes(main) + CopyBytes(additional);
    return 0;
}

int iWFS_Engine_Init(const void *mainResource, size_t mainSize, const void *additionalResource,
                     size_t additionalSize, void *memory, size_t size, iWFS_Engine **engine) {
    // The engine record is built with placement new, so the memory must be aligned for it.
    if (!mainResource || !memory || !engine ||
        reinterpret_cast<uintptr_t>(memory) % alignof(iWFS_Engine) != 0)
        return kWfsBadArgument;
    size_t need = 0;
    // GetStackSize checks both images again; an invalid resource is passed on, and any other
    // failure is reported as kWfsInternal.
    if (int code = iWFS_Engine_GetStackSize(mainResource, mainSize, additionalResource,
                                            additionalSize, &need))
        return code == kWfsInvalidResource ? code : kWfsInternal;
    // The memory must be exactly the size GetStackSize gives, not merely at least that size.
    if (size != need)
        return kWfsBadArgument;
    Sections main, additional;
    // The return codes are not checked because GetStackSize has just read the same images
    // successfully.
    ReadSections(mainResource, mainSize, &main);
    if (additionalResource)
        ReadSections(additionalResource, additionalSize, &additional);
    // Section 0 must hold the whole configuration (offsets up to v7config::kSize), and section 1
    // must be a whole number of 4-byte units.
    if (main.size[0] < v7config::kSize || main.size[1] % 4 != 0)
        return kWfsInvalidResource;
    if (additionalResource && additional.size[0] < v7config::kWordSize)
        return kWfsInvalidResource;
    auto *e = new (memory) iWFS_Engine();
    e->mainImage = static_cast<const unsigned char *>(mainResource);
    e->additionalImage = static_cast<const unsigned char *>(additionalResource);
    // Keyed sections are unscrambled into the engine's own memory.
    unsigned char *copies = static_cast<unsigned char *>(memory) + Align8(sizeof(iWFS_Engine));
    // Points d0 and d1 either into the image (plain) or at descrambled copies laid one after
    // another from copies, advancing it by each section's 8-aligned size so the additional copies
    // follow the main ones.
    auto place = [&](const Sections &s, const char *key, const unsigned char **d0,
                     const unsigned char **d1) {
        if (!s.keyed) {
            *d0 = s.data[0];
            *d1 = s.data[1];
            return;
        }
        for (int i = 0; i < 2; ++i) {
            std::memcpy(copies, s.data[i], s.size[i]);
            hwrbase::KeyedDescramble(copies, s.size[i], key);
            (i == 0 ? *d0 : *d1) = copies;
            copies += Align8(s.size[i]);
        }
    };
    // The key string is a temporary that lives until the end of this statement, so its c_str stays
    // valid for the whole place call.
    place(main, SectionedResource::Key(mainResource).c_str(), &e->main0, &e->main1);
    e->main0Size = main.size[0];
    e->main1Size = main.size[1];
    if (additionalResource) {
        place(additional, SectionedResource::Key(additionalResource).c_str(), &e->additional0,
              &e->additional1);
        e->additional0Size = additional.size[0];
        e->additional1Size = additional.size[1];
        // The word model opens on the (possibly descrambled) additional section 1; if that fails,
        // the record is destroyed and *engine is left unset.
        if (!e->wordModel.Open(e->additional1, e->additional1Size)) {
            e->~iWFS_Engine();
            return kWfsInvalidResource;
        }
    }
    *engine = e;
    return 0;
}

int iWFS_Engine_Uninit(iWFS_Engine *engine) {
    if (!engine)
        return kWfsBadArgument;
    // The record is destroyed and then zeroed, which clears its section pointers; the copies that
    // follow it in the memory are left as they are.
    engine->~iWFS_Engine();
    std::memset(static_cast<void *>(engine), 0, sizeof(iWFS_Engine));
    return 0;
}
