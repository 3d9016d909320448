// Opener: hands an address - a web address, a folder or a file - to the desktop's default handler
// for it, and starts the word processor with a new document. Nothing waits for the handler and
// no outcome is reported. The program's one is XdgOpener; tests install a RecordingOpener.
#pragma once

#include <memory>
#include <string>

class Opener {
  public:
    virtual ~Opener() = default;
    // `address` is UTF-8, as the command or the web site gave it.
    virtual void Open(const std::string &address) = 0;
    // The built-in command "新建文档".
    virtual void StartWordProcessor() = 0;
};

// The back-end in use: XdgOpener unless a test installed another. Safe from any thread (the
// semantic workers open addresses).
std::shared_ptr<Opener> TheOpener();
// Installs `opener` (null: back to XdgOpener) and returns the previous one. A worker that is
// opening something with the previous one keeps it alive until it is done.
std::shared_ptr<Opener> SetOpener(std::shared_ptr<Opener> opener);

// The one step by which the semantic actions and the custom commands open something.
void OpenAddress(const std::string &address);
