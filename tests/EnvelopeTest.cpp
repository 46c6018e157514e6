#include "engine/Envelope.h"

#include <gtest/gtest.h>

TEST(Envelope, EmptyCurvesReadTheirEmptyValues)
{
    Envelope pitch;
    pitch.kind = EnvelopeKind::pitch;
    Envelope amp;
    EXPECT_FLOAT_EQ(pitch.valueAt(0.3f), 50.0f);
    EXPECT_FLOAT_EQ(amp.valueAt(0.3f), 0.0f);
}
