// A sample's plug-in call (cli/commands/sample_call.h) as bytes, so that the sample
// module hands it to the program through a TextSink (cli/modules/text_sink.h): every
// field, numbers bit for bit.
#ifndef TESSAN_CLI_MODULES_SAMPLE_CALL_CODEC_H
#define TESSAN_CLI_MODULES_SAMPLE_CALL_CODEC_H

#include <string>

#include "cli/commands/sample_call.h"

namespace tessan::cli {

std::string encodeSampleCall(const SampleCall& call);
// False when `bytes` are not a whole encoded call (a module of another build).
bool decodeSampleCall(const std::string& bytes, SampleCall* call);

}  // namespace tessan::cli

#endif
