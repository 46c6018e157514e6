#pragma once

#include "engine/Envelope.h"

// One undoable shape: the curves with the length and pitch offset they were made for.
struct UndoSnapshot
{
    EnvelopeSet envelopes;
    float length = 600.0f;
    float pitchOffset = 0.0f;
};
