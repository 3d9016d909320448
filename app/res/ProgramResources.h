// The program's built-in resources (":/res/..."): icons and the mini bar's bitmaps. They live in
// the static library quorvex_core, whose resource table the linker keeps only when something
// asks for it: every window that shows a resource calls LoadProgramResources first.
#pragma once

void LoadProgramResources();
