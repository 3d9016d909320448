// Where the service keeps confirmed recognitions for later training (the ink, the candidates,
// the chosen text, the application key, the times), and the secret that signs result tokens, so
// that every instance on one store signs and checks tokens alike.
//
// Stores: SQLite (one file in WAL mode; instances on one machine may share it) and PostgreSQL
// (instances on several machines share it, and share their replay guard through it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ReplayGuard.h"
#include "ResultToken.h"

namespace cloudd {

struct ConfirmationRecord {
    TokenContent recognition;
    std::string confirmedText;
    int64_t confirmedMs = 0;
};

enum class ConfirmOutcome {
    kStored,    // a new confirmation
    kRepeated,  // this recognition was confirmed before with the same text: nothing new
    kConflict,  // this recognition was confirmed before with another text
    kFailed,    // the store could not be written
};

class ConfirmStore {
  public:
    virtual ~ConfirmStore() = default;
    // "sqlite:PATH" or "postgresql:..." without a password, for the log.
    virtual std::string Describe() const = 0;
    // The token secret kept in the store, made (32 random bytes) by the first instance that asks.
    virtual bool Secret(std::string *secret, std::string *error) = 0;
    // Stores a confirmation once per recognition, in one transaction.
    virtual ConfirmOutcome Confirm(const ConfirmationRecord &record, std::string *error) = 0;
    // A replay guard shared by every instance of the store, or null when the store keeps none.
    virtual std::unique_ptr<ReplayGuard> SharedReplayGuard() { return nullptr; }
};

// "postgresql://...", "postgres://..." or a libpq "key=value ..." text open PostgreSQL; anything
// else is the path of an SQLite file ("sqlite:" in front is allowed). Null with *error when the
// store cannot be opened or its tables made.
std::unique_ptr<ConfirmStore> OpenStore(const std::string &spec, std::string *error);

// The Offset form of a candidate's values: decimal numbers joined by ','; "" for none.
std::string JoinValues(const std::vector<uint16_t> &values);

}  // namespace cloudd
