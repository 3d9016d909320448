/*
 * Holds the process-wide Opener behind one mutex, creates an XdgOpener on first use, and lets
 * SetOpener swap it out.
 */
#include "Opener.h"

#include <mutex>

#include "XdgOpener.h"

namespace {

std::mutex g_mutex;
std::shared_ptr<Opener> g_opener;

}  // namespace

std::shared_ptr<Opener> TheOpener() {
    std::lock_guard lock(g_mutex);
    if (!g_opener)
        g_opener = std::make_shared<XdgOpener>();
    return g_opener;
}

std::shared_ptr<Opener> SetOpener(std::shared_ptr<Opener> opener) {
    std::lock_guard lock(g_mutex);
    std::shared_ptr<Opener> previous = std::move(g_opener);
    g_opener = std::move(opener);
    return previous;
}

// The temporary shared_ptr from TheOpener lives until Open returns, so a concurrent SetOpener
// cannot free the back-end mid-call.
void OpenAddress(const std::string &address) {
    TheOpener()->Open(address);
}
