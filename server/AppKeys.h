// The applications the service answers: one "APPKEY DEVKEY" pair a line of the keys file, blank
// lines and lines starting with '#' ignored. The developer key is the secret that signs an
// application's requests.
#pragma once

#include <map>
#include <string>

namespace cloudd {

class AppKeys {
  public:
    // False with *error naming the file and line of the first fault (a line without exactly two
    // words, an application key given twice) or the reason the file cannot be read.
    bool Load(const std::string &path, std::string *error);
    // Adds a pair (tests and tools); false when the application key is already known.
    bool Add(const std::string &appKey, const std::string &developerKey);
    // The developer key of an application key; false for an unknown one.
    bool DeveloperKey(const std::string &appKey, std::string *developerKey) const;
    size_t Size() const { return keys_.size(); }

  private:
    std::map<std::string, std::string> keys_;
};

}  // namespace cloudd
