// hwr-cloudd: the reference cloud recognition service. See README.md beside this file.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppKeys.h"
#include "ConfirmStore.h"
#include "HttpFront.h"
#include "KitRecogniser.h"
#include "RequestHandler.h"
#include "ResultToken.h"
#include "ServiceLog.h"
#include "ServiceOptions.h"
#include "hwrbase/FileContents.h"

using namespace cloudd;

namespace {

// Waits for SIGTERM or SIGINT on a thread of its own and stops the server, so that requests in
// progress are answered and the store is closed cleanly. The signals are blocked in every thread
// (the mask is set before any thread starts), so only this one takes them.
class StopSignals {
  public:
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGTERM);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    }
    void Watch(HttpFront &front) {
        thread_ = std::thread([this, &front] {
            int sig = 0;
            while (sigwait(&set_, &sig) == 0) {
                if (done_)
                    return;
                if (sig == SIGHUP)
                    continue;
                Log(kLogWarning, "stopping on %s", strsignal(sig));
                front.Stop();
                return;
            }
        });
    }
    // Ends the watcher before the server it stops goes away.
    void Unwatch() {
        if (!thread_.joinable())
            return;
        done_ = true;
        pthread_kill(thread_.native_handle(), SIGHUP);
        thread_.join();
    }
    ~StopSignals() { Unwatch(); }

  private:
    sigset_t set_;
    std::thread thread_;
    std::atomic<bool> done_{false};
};

int Fail(const std::string &what) {
    Log(kLogFailure, "%s", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    ServiceOptions options;
    std::string error;
    bool help = false;
    if (!ParseServiceOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error,
                             &help)) {
        fprintf(stderr, "hwr-cloudd: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (help) {
        fputs(kUsage, stdout);
        return 0;
    }
    SetLogLevel(options.logLevel);

    AppKeys keys;
    if (!keys.Load(options.keysFile, &error))
        return Fail(error);
    if (keys.Size() == 0)
        return Fail(options.keysFile + " names no application");

    std::unique_ptr<ConfirmStore> store = OpenStore(options.store, &error);
    if (!store)
        return Fail("store: " + error);
    std::string secret;
    if (!options.secretFile.empty()) {
        if (!hwrbase::ReadFileContents(options.secretFile, &secret, &error))
            return Fail(error);
        if (secret.size() < TokenSigner::kMinSecret)
            return Fail(options.secretFile + ": a secret has at least 32 bytes");
    } else if (!store->Secret(&secret, &error)) {
        return Fail("store: " + error);
    }
    TokenSigner signer(secret);
    std::unique_ptr<ReplayGuard> replays = store->SharedReplayGuard();
    if (!replays)
        replays = std::make_unique<MemoryReplayGuard>();

    StopSignals signals;
    if (KitRecogniser::StartKit(options.dataPath, options.sysItems, &error) != 0)
        return Fail(error);
    int status = 0;
    {
        KitRecogniser recogniser(options.sessions);
        ServiceLimits limits;
        limits.maxBody = options.maxBody;
        limits.clockSkewSeconds = options.clockSkew;
        limits.tokenLifetimeSeconds = options.tokenLifetime;
        RequestHandler handler(keys, recogniser, *store, *replays, signer, limits);
        HttpOptions http;
        http.threads = options.threads;
        http.maxBody = options.maxBody;
        HttpFront front(handler, http);
        const int port = front.Bind(options.host, options.port);
        if (port < 0) {
            status = Fail("cannot listen on " + options.host + ":" + std::to_string(options.port));
        } else {
            // The first line on stdout: scripts that asked for port 0 read the port here.
            printf("hwr-cloudd: listening on %s:%d (store %s, %zu applications)\n",
                   options.host.c_str(), port, store->Describe().c_str(), keys.Size());
            fflush(stdout);
            signals.Watch(front);
            if (!front.Run())
                status = Fail("the server stopped with an error");
            signals.Unwatch();
        }
    }
    KitRecogniser::StopKit();
    return status;
}
