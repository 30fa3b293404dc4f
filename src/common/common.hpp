// The shared kit: state array type, cell blocks, the fatal stop, file names, text
// and binary output, the fixed-width formatter and the free-format reader.
#pragma once

#include "common/binio.hpp"
#include "common/blocks.hpp"
#include "common/farray.hpp"
#include "common/fatal.hpp"
#include "common/files.hpp"
#include "common/format.hpp"
#include "common/reader.hpp"
#include "common/textio.hpp"
#include "common/timer.hpp"
#include "common/types.hpp"
