// Reading a whole file into memory: the kit's tools read ink files, label files, word lists and
// resources whole before they parse them.
#pragma once

#include <string>

namespace hwrbase {

// The bytes of the file at `path`. False with *error "cannot open PATH: reason" or "cannot read
// PATH: reason" (a folder, an I/O error); *out is then left as it was.
bool ReadFileContents(const std::string &path, std::string *out, std::string *error);

}  // namespace hwrbase
