/*
 * Chooses the confirmation store a spec names, and formats a candidate's values as text.
 */
#include "ConfirmStore.h"

#include "PgStore.h"
#include "SqliteStore.h"
#include "hwrbase/Text.h"

namespace cloudd {

// {3, 14} gives "3,14".
std::string JoinValues(const std::vector<uint16_t> &values) {
    std::string s;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            s.push_back(',');
        s += std::to_string(values[i]);
    }
    return s;
}

std::unique_ptr<ConfirmStore> OpenStore(const std::string &spec, std::string *error) {
    // Any '=' sends the spec to PostgreSQL, so an SQLite path containing '=' is read as a
    // connection text.
    if (hwrbase::StartsWith(spec, "postgresql://") || hwrbase::StartsWith(spec, "postgres://") ||
        spec.find('=') != std::string::npos)
        return PgStore::Open(spec, error);
    std::string path = spec;
    if (hwrbase::StartsWith(path, "sqlite:"))
        path = path.substr(7);
    if (path.empty()) {
        *error = "the store needs a file name or a PostgreSQL connection";
        return nullptr;
    }
    return SqliteStore::Open(path, error);
}

}  // namespace cloudd
