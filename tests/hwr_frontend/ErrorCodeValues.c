/* The numbers behind the kit's code names, pinned when the tests compile: applications compare
 * against these numbers, so a renumbered name must break the build, not a caller. Compiled as
 * C, the language of the public headers. */
#include <assert.h>

#include "vra_hwr.h"
#include "vra_sys.h"

static_assert(HWR_SUCCESS == 0, "HWR_SUCCESS");
static_assert(HWR_ERR_NO_RECOGNIZER == -1, "HWR_ERR_NO_RECOGNIZER");
static_assert(HWR_ERR_INVALID_ARG == 1, "HWR_ERR_INVALID_ARG");
static_assert(HWR_ERR_NO_MEMORY == 2, "HWR_ERR_NO_MEMORY");
static_assert(HWR_ERR_CONFIG == 3, "HWR_ERR_CONFIG");
static_assert(HWR_ERR_NO_CAPKEY == 4, "HWR_ERR_NO_CAPKEY");
static_assert(HWR_ERR_NOT_HWR_CAPKEY == 5, "HWR_ERR_NOT_HWR_CAPKEY");
static_assert(HWR_ERR_NO_DATAPATH == 6, "HWR_ERR_NO_DATAPATH");
static_assert(HWR_ERR_CONNECT == 8, "HWR_ERR_CONNECT");
static_assert(HWR_ERR_TIMEOUT == 9, "HWR_ERR_TIMEOUT");
static_assert(HWR_ERR_EXCHANGE == 10, "HWR_ERR_EXCHANGE");
static_assert(HWR_ERR_SERVICE == 11, "HWR_ERR_SERVICE");
static_assert(HWR_ERR_RESOURCE_MISSING == 14, "HWR_ERR_RESOURCE_MISSING");
static_assert(HWR_ERR_NO_SESSION == 16, "HWR_ERR_NO_SESSION");
static_assert(HWR_ERR_TOO_MANY_SESSIONS == 17, "HWR_ERR_TOO_MANY_SESSIONS");
static_assert(HWR_ERR_SESSIONS_OPEN == 18, "HWR_ERR_SESSIONS_OPEN");
static_assert(HWR_ERR_TOO_LARGE == 20, "HWR_ERR_TOO_LARGE");
static_assert(HWR_ERR_NOT_SUPPORTED == 22, "HWR_ERR_NOT_SUPPORTED");
static_assert(HWR_ERR_LOAD_PLUGIN == 23, "HWR_ERR_LOAD_PLUGIN");
static_assert(HWR_ERR_SYS_NOT_INITED == 100, "HWR_ERR_SYS_NOT_INITED");
static_assert(HWR_ERR_NOT_INITED == 300, "HWR_ERR_NOT_INITED");
static_assert(HWR_ERR_ALREADY_INITED == 301, "HWR_ERR_ALREADY_INITED");
static_assert(HWR_ERR_NO_RESULT_TO_CONFIRM == 302, "HWR_ERR_NO_RESULT_TO_CONFIRM");
static_assert(HWR_ERR_ENGINE == 304, "HWR_ERR_ENGINE");
static_assert(HWR_ERR_ENGINE_SESSION == 306, "HWR_ERR_ENGINE_SESSION");
static_assert(HWR_ERR_NO_SUBLANG == 308, "HWR_ERR_NO_SUBLANG");

/* The system library's own codes; the three it shares with the kit keep one number. */
static_assert(VRA_SYS_ERR_INVALID_ARG == HWR_ERR_INVALID_ARG, "VRA_SYS_ERR_INVALID_ARG");
static_assert(VRA_SYS_ERR_CONFIG == HWR_ERR_CONFIG, "VRA_SYS_ERR_CONFIG");
static_assert(VRA_SYS_ERR_NOT_INITED == HWR_ERR_SYS_NOT_INITED, "VRA_SYS_ERR_NOT_INITED");
static_assert(VRA_SYS_ERR_ALREADY_INITED == 101, "VRA_SYS_ERR_ALREADY_INITED");
static_assert(VRA_SYS_ERR_CONFIG_FILE == 102, "VRA_SYS_ERR_CONFIG_FILE");
static_assert(VRA_SYS_ERR_NO_SERVICE_URL == 103, "VRA_SYS_ERR_NO_SERVICE_URL");
static_assert(VRA_SYS_ERR_BUFFER_TOO_SMALL == 104, "VRA_SYS_ERR_BUFFER_TOO_SMALL");
static_assert(VRA_SYS_ERR_HISTORY == 105, "VRA_SYS_ERR_HISTORY");
