/*
 * pushUndoSnapshot has an empty body, so calling it records nothing.
 */
#include "engine/TamberloProcessor.h"

void TamberloProcessor::pushUndoSnapshot() {}
