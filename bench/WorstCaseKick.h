#pragma once

#include "engine/processor/TamberloProcessor.h"

namespace bench
{
// The longest kick with every stage on: 3000 ms, Tube distortion with both band filters, and Shape.
inline void makeWorstCaseKick(TamberloProcessor& processor)
{
    processor.setParameterValue(ParamIDs::length, 3000.0f);
    processor.setParameterValue(ParamIDs::distType, (float) DistortionType::Tube);
    processor.setParameterValue(ParamIDs::distHP, 80.0f);
    processor.setParameterValue(ParamIDs::distLP, 6000.0f);
    processor.setParameterValue(ParamIDs::eqShape, 5.0f);
    processor.handleAsyncUpdate();
}
} // namespace bench
