// TrayHost: a notification area on the test's X server (trayer, an XEmbed tray manager) that the
// test starts, stops and starts again, as a desktop panel that restarts would.
#pragma once

#include <sys/types.h>

namespace qvtest {

class TrayHost {
  public:
    TrayHost() { Start(); }
    ~TrayHost() { Stop(); }
    TrayHost(const TrayHost &) = delete;
    TrayHost &operator=(const TrayHost &) = delete;

    // Starts the host and waits until it owns the tray selection of screen 0; false if it did not
    // come up.
    bool Start();
    // Ends the host and waits until the selection is free.
    void Stop();
    bool Running() const { return m_pid > 0; }

  private:
    pid_t m_pid = -1;
};

}  // namespace qvtest
