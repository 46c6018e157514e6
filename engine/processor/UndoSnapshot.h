#pragma once

#include "engine/dsp/Envelope.h"

// One undoable shape: the curves with the length and pitch offset they were made for.
struct UndoSnapshot
{
    EnvelopeSet envelopes;
    float length = 600.0f;
    float pitchOffset = 0.0f;
};

// The undo list drops its oldest snapshot beyond this many; undo and redo together never hold more.
inline constexpr int maxUndoSnapshots = 64;
