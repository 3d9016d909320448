#include "ProgramResources.h"

#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void InitQuorvexResources() {
    Q_INIT_RESOURCE(quorvex);
}

void LoadProgramResources() {
    static const bool loaded = (InitQuorvexResources(), true);
    (void)loaded;
}
