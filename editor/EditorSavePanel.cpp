// The SAVE button's panel: a name field and a second SAVE button in a call-out box.

#include "editor/TamberloEditor.h"

#include "engine/processor/TamberloProcessor.h"

void TamberloEditor::showSavePanel() {}
