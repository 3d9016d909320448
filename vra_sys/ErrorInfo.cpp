// Texts of the kit's error codes and of the system library's own.
#include <cstddef>
#include <iterator>

#include "vra_hwr.h"
#include "vra_sys.h"

namespace {

// One row of the lookup table: a numeric code and the static text returned for it.
struct ErrorText {
    int code;
    const char *text;
};

// Every code of vra_hwr.h, and the system library's codes that the kit has no name for (1, 3
// and 100 are shared).
constexpr ErrorText kTexts[] = {
    {HWR_SUCCESS, "success"},
    {HWR_ERR_NO_RECOGNIZER,
     "capability not served: no recogniser for the key, or no loaded plug-in; or an engine "
     "failed to stop"},
    {HWR_ERR_INVALID_ARG, "invalid argument"},
    {HWR_ERR_NO_MEMORY, "out of memory"},
    {HWR_ERR_CONFIG, "invalid configuration: cannot be parsed, or a value is not allowed"},
    {HWR_ERR_NO_CAPKEY, "capkey missing in the session configuration"},
    {HWR_ERR_NOT_HWR_CAPKEY, "capability key does not begin with \"hwr.\""},
    {HWR_ERR_NO_DATAPATH, "local capability key, but the kit was initialised without datapath"},
    {HWR_ERR_CONNECT, "remote service cannot be reached"},
    {HWR_ERR_TIMEOUT, "remote service did not answer in time"},
    {HWR_ERR_EXCHANGE, "exchange with the remote service failed, or its answer is unusable"},
    {HWR_ERR_SERVICE, "remote service reported a failure"},
    {HWR_ERR_RESOURCE_MISSING, "a resource file of the plug-in is missing"},
    {HWR_ERR_NO_SESSION, "no session with this id"},
    {HWR_ERR_TOO_MANY_SESSIONS, "too many sessions"},
    {HWR_ERR_SESSIONS_OPEN, "sessions are still open"},
    {HWR_ERR_TOO_LARGE, "data too large"},
    {HWR_ERR_NOT_SUPPORTED, "not supported"},
    {HWR_ERR_LOAD_PLUGIN, "plug-in library cannot be loaded or lacks an entry point"},
    {HWR_ERR_SYS_NOT_INITED, "system library not initialised"},
    {VRA_SYS_ERR_ALREADY_INITED, "system library already initialised"},
    {VRA_SYS_ERR_CONFIG_FILE, "system configuration file cannot be read"},
    {VRA_SYS_ERR_NO_SERVICE_URL, "no service address configured for this capability"},
    {VRA_SYS_ERR_BUFFER_TOO_SMALL, "buffer too small"},
    {VRA_SYS_ERR_HISTORY, "usage history cannot be written"},
    {HWR_ERR_NOT_INITED, "kit not initialised"},
    {HWR_ERR_ALREADY_INITED, "kit already initialised"},
    {HWR_ERR_NO_RESULT_TO_CONFIRM, "confirmation without a preceding recognition result"},
    {HWR_ERR_ENGINE, "engine call failed or found no candidate"},
    {HWR_ERR_ENGINE_SESSION, "engine session did not start"},
    {HWR_ERR_NO_SUBLANG, "recognition with sub-language letter resources lacks sublang"},
};

// Compares every pair of rows at compile time, so the quadratic cost falls on the compiler alone.
// A repeated code would leave its later text unreachable, because the lookup returns the first
// match.
constexpr bool CodesDistinct() {
    for (size_t i = 0; i < std::size(kTexts); ++i)
        for (size_t j = i + 1; j < std::size(kTexts); ++j)
            if (kTexts[i].code == kTexts[j].code)
                return false;
    return true;
}
static_assert(CodesDistinct(), "a code listed twice would never show its second text");

}  // namespace

// Finds the code by a linear scan of the table; since the codes are distinct, row order has no
// effect on the result. The pointer returned refers to a string literal with static storage, so it
// stays valid for the life of the program and must not be freed or modified.
extern "C" const char *vra_get_error_info(int code) {
    for (const ErrorText &e : kTexts) {
        if (e.code == code)
            return e.text;
    }
    // Any code not in the table, including codes from other libraries, gets this fixed text rather
    // than null, so a caller can print the result without checking it.
    return "unknown error";
}
