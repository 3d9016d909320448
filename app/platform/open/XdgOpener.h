// XdgOpener: the desktop's default handlers through xdg-open, which every Linux desktop provides
// and which picks the handler the user chose (browser, file manager, viewer).
#pragma once

#include <string>

#include "Opener.h"

class XdgOpener : public Opener {
  public:
    // Starts `xdg-open` with AddressForHandler(address) and does not wait for it; an empty
    // address opens nothing.
    void Open(const std::string &address) override;
    // LibreOffice Writer with a new document when it is installed (lowriter, or libreoffice
    // --writer, on PATH); otherwise a new empty text document, "新建文档.txt" in the user's
    // documents folder (numbered when the name is taken), opened with its default handler.
    void StartWordProcessor() override;
};

// The argument for xdg-open. A web address written without its scheme ("www.example.com/s?wd=x",
// as the weather search has it) would be taken for a file name, so it gets "http://", as the
// shell of the desktop the program comes from guesses; an address with a scheme, an absolute or
// home path ("~/..."), and the name of an existing file stay as they are ("~" expanded).
std::string AddressForHandler(const std::string &address);

// The folder for a new document: $XDG_DOCUMENTS_DIR, else ~/Documents when it exists, else ~.
std::string DocumentsFolder();
