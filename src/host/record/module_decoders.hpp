#pragma once

#include "host/cli/convert_command.hpp"

namespace morvo::host::record {

// The conversions' decoders of the recording module (decodePicture and
// decodeSound of host/record/media_decoders.hpp), loaded when a conversion
// first decodes; each says which package holds the module when it cannot be
// had.
MediaDecoders recordModuleDecoders();

}  // namespace morvo::host::record
