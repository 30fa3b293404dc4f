// A line the fatal stop adds after its message and its note to say where the state it stopped
// in came from (the restart files of the run's first steps), or nothing when the function
// returns an empty text; it is given the stop's message. Kept apart from the note of the last
// warning, which the steps set.
#pragma once

#include <string>
#include <string_view>

namespace kova {

void set_stop_context(std::string (*context)(std::string_view message));

}  // namespace kova
