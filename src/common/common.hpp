// The shared kit: state array type, cell blocks, the fatal stop, file names, text
// and binary output, the fixed-width formatter, the free-format reader and the run services.
#pragma once

#include "common/binio.hpp"
#include "common/block_relay.hpp"
#include "common/blocks.hpp"
#include "common/face_depth.hpp"
#include "common/farray.hpp"
#include "common/fatal.hpp"
#include "common/files.hpp"
#include "common/format.hpp"
#include "common/reader.hpp"
#include "common/run.hpp"
#include "common/textio.hpp"
#include "common/types.hpp"
