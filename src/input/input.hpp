// Start-up input: the dimensioning driver VARINIT, which sizes the model state from the
// project by pre-scanning KOVA.INP and the series and water-quality files it switches on,
// then creates the state and gives it its start values; and the pre-scans themselves.
#pragma once

#include "common/types.hpp"

namespace kova {

// Sizes, creates and starts the whole model state; called once by the main program after
// the run logs are open and before the control file is read in full.
void VARINIT();
// The first half of VARINIT: dimension defaults, pre-scans and derived dimensions, nothing
// created (the state's size is then state::varalloc_bytes()).
void VARDIMS();

// Control-file pre-scan: cards of KOVA.INP and the side files that fix dimensions. Returns
// the salinity, temperature, dye and shellfish-larvae series counts of card C22.
void SCANKOVA(i32& nsalser, i32& ntemser, i32& ndyeser, i32& nsflser);

// Series-file pre-scans: each raises the point (and series) dimensions of its file.
void SCANSSER(i32 nsalser);  // SSER.INP
void SCANTSER(i32 ntemser);  // TSER.INP (when ntemser > 0), then ICECOVER.INP under ice cover
void SCANDSER(i32 ndyeser);  // DSER.INP
void SCANSFSR(i32 nsflser);  // SFSER.INP
void SCANQSER();             // QSER.INP
void SCANPSER();             // PSER.INP
void SCANWSER();             // WSER.INP
void SCANASER();             // ASER.INP, then SUNDAY.INP with the daily solar file
void SCANQWSER();            // QWRS.INP (card C02 of WQ3DWC.INP first with water quality)
void SCANGWSR();             // GWSER.INP
void SCANQCTL();             // QCTL.INP
void SCANMODC();             // MODCHAN.INP
void SCANSEDZLJ();           // bed.sdf
void SCNTXSED();             // TXSER.INP, SDSER.INP, SNSER.INP
// Water-quality pre-scan: WQ3DWC.INP, WQPSL.INP, cwqsrNN.inp, WQ3DSD.INP.
void SCANWQ();

}  // namespace kova
