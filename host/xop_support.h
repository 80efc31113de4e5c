// The host operations the plug-in uses. This is the only header in the plug-in that
// knows a host exists; everything here forwards to the callbacks of the XOPRecord
// handed to XOPMain. Porting to another host means reimplementing xop_support.cpp.
//
// Call them only on a thread the host called into the plug-in on, never on the
// plug-in's own worker threads.
#ifndef TESSAN_HOST_XOP_SUPPORT_H
#define TESSAN_HOST_XOP_SUPPORT_H

#include <cstdint>

#include "host/xop_abi.h"

using waveHndl = TessanWaveHandle;

// Host version x 100, valid after XOPInit (700 = 7.00).
extern int igorVersion;

// Remembers the record; must come first in XOPMain.
void XOPInit(XOPRecord* record);
// Installs the message entry that receives all later messages.
void SetXOPEntry(XOPEntryFn entry);
// The current message code (12 clean-up, 15 entry point wanted).
int GetXOPMessage();
// Item `index` of the current message; 0 when there is none.
intptr_t GetXOPItem(int index);
// The plug-in's answer to the current message.
void SetXOPResult(intptr_t value);

int WaveType(waveHndl wave);
int64_t WavePoints(waveHndl wave);
void* WaveData(waveHndl wave);
void WaveHandleModified(waveHndl wave);
// -1 when the global numeric variable does not exist, else 0 with its value in re.
int FetchNumVar(const char* name, double* re, double* im);
void SetNaN64(double* value);
int RunningInMainThread();
int MDGetDPDataFromNumericWave(waveHndl wave, double* buffer);
int MDStoreDPDataInNumericWave(waveHndl wave, const double* buffer);

#endif
