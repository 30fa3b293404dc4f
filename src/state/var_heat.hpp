// Scalars of the heat exchange, the light field and the concentration assimilation: the time
// of the next heat diagnostic record, the light-extinction constants of the water-quality
// control file, the mass the assimilation adds in a step, and the two-time-level balance
// accumulators of salt and dye that it corrects.
#pragma once

#include "common/types.hpp"

namespace kova {

// ---- Heat step.
inline f64 DIAGTIME = 0;  // model day after which the next calheat.dia record is due [day]

// ---- Light extinction with water quality (set by the water-quality control-file reader).
inline f32 KETSS = 0;    // extinction per g/m3 of suspended solids [m2/g]
inline f32 KEPOM = 0;    // extinction per g/m3 of particulate organic carbon [m2/g]
inline f32 KECHL = 0;    // extinction per mg/m3 of chlorophyll; negative: the fixed formula [m2/mg]
inline f32 KECHLE = 0;   // exponent of the chlorophyll term [-]
inline f32 KEFIFTH = 0;  // extinction per g/m3 of dissolved organic carbon [m2/g]
inline f32 CCHLC = 0;    // chlorophyll per unit carbon of cyanobacteria [mg/g]
inline f32 CCHLD = 0;    // chlorophyll per unit carbon of diatoms [mg/g]
inline f32 CCHLG = 0;    // chlorophyll per unit carbon of green algae [mg/g]

// ---- Concentration assimilation.
inline f32 ASMSALSUM = 0;   // salt added by the assimilation in the current call [psu m3]
inline f32 ASMDYESUM = 0;   // dye added by the assimilation in the current call [m3 x unit]
inline i32 NDAYA = 0;       // reference period of the current step, from 1 [-]
inline i32 ASMDIAOPEN = 0;  // 1 when CDATASM.DIA was opened in the current call [-]

// ---- Two-time-level balance accumulators (kept by the balance stages).
inline f32 BALACC1 = 0;  // dye accumulator of the two-time-level balance [m3 x unit]
inline f32 BALACC2 = 0;  // salt accumulator of the two-time-level balance [psu m3]

}  // namespace kova
