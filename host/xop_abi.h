/*
 * The binary boundary between a host application and the Tessan plug-in.
 *
 * This is a plain C header shared by both sides: the plug-in (host/xop_support.cpp)
 * and any host that loads it (the stand-in host in standin/, or a port to the real
 * application). Nothing else crosses the boundary.
 *
 *   1. The host loads the module and looks up its only exported symbol, XOPMain.
 *   2. It fills one XOPRecord (version, host version, callbacks) and calls
 *      XOPMain(&record) on its main thread. XOPMain installs its message entry in
 *      record.entry and answers through record.result.
 *   3. To send a message the host sets record.message and record.items, then calls
 *      record.entry() on its main thread and reads record.result.
 *      Message 15 asks for the entry point of the external function whose table index
 *      is items[0]; message 12 is the clean-up sent before the module is unloaded.
 *   4. External functions are then called directly, as int fn(void* params), on the
 *      host's main thread or on any of its own threads, several at once.
 *
 * Parameter records passed to external functions hold the declared parameters in
 * reverse order (a wave as a TessanWaveHandle, a number as a double), then a
 * pointer-sized slot the plug-in never reads, then the double receiving the result.
 */
#ifndef TESSAN_HOST_XOP_ABI_H
#define TESSAN_HOST_XOP_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bumped whenever a field or a callback is added, removed or changes meaning. */
#define TESSAN_XOP_ABI_VERSION 1

/* Message codes sent to the plug-in's entry. */
#define TESSAN_XOP_MSG_CLEANUP 12
#define TESSAN_XOP_MSG_FUNCADDRS 15

/* Wave numeric type codes. */
#define TESSAN_WAVE_FLOAT32 2
#define TESSAN_WAVE_FLOAT64 4
#define TESSAN_WAVE_COMPLEX128 5
#define TESSAN_WAVE_INT32 0x20

/* An opaque handle to a wave owned by the host. */
typedef struct TessanWave* TessanWaveHandle;

typedef struct XOPRecord XOPRecord;
typedef void (*XOPEntryFn)(void);
typedef int (*XOPExternalFn)(void* params);

/*
 * Operations the host offers the plug-in. Every pointer must be set. `host` is the
 * record's host_context, passed back unchanged.
 *
 * Thread rules: the wave, variable and main-thread callbacks may be called on any
 * thread the host has called into the plug-in on (its main thread or one of its own
 * threads), and the host must allow several such threads at once. The plug-in never
 * calls them from threads of its own.
 */
typedef struct XOPHostCallbacks {
    /* Numeric type code of a wave (TESSAN_WAVE_*). */
    int (*wave_type)(void* host, TessanWaveHandle wave);
    /* Number of elements; a complex element counts once. */
    int64_t (*wave_points)(void* host, TessanWaveHandle wave);
    /* The elements in place, valid for the duration of the current call; complex
     * elements are (real, imaginary) pairs. */
    void* (*wave_data)(void* host, TessanWaveHandle wave);
    /* Tells the host that the wave's data changed. */
    void (*wave_modified)(void* host, TessanWaveHandle wave);
    /* -1 when no global numeric variable of that name exists, otherwise 0 with its
     * value in *re (and the imaginary part, 0 for a real variable, in *im). */
    int (*fetch_num_var)(void* host, const char* name, double* re, double* im);
    /* Nonzero on the host's main thread. */
    int (*running_in_main_thread)(void* host);
    /* Converts all elements to double into buf (wave_points doubles); 0 or an error code. */
    int (*md_get_dp_data)(void* host, TessanWaveHandle wave, double* buf);
    /* Converts buf (wave_points doubles) to the wave's type and stores it; 0 or an error code. */
    int (*md_store_dp_data)(void* host, TessanWaveHandle wave, const double* buf);
} XOPHostCallbacks;

/*
 * Filled by the host before XOPMain. Lives as long as the module is loaded.
 * Only the host's main thread reads or writes `message`, `items`, `result` and `entry`.
 */
struct XOPRecord {
    uint32_t abi_version;      /* TESSAN_XOP_ABI_VERSION of the host */
    uint32_t record_size;      /* sizeof(XOPRecord) as the host compiled it */
    int32_t host_version;      /* host version x 100 (700 = 7.00) */
    int32_t message;           /* the current message code */
    int32_t item_count;        /* number of valid entries in items */
    int32_t reserved;
    intptr_t items[4];         /* the message's items */
    intptr_t result;           /* the plug-in's answer to the current message */
    XOPEntryFn entry;          /* the plug-in's message entry, installed by XOPMain */
    void* host_context;        /* passed back to every callback */
    const XOPHostCallbacks* callbacks;
};

/* The module's only exported symbol. Returns 0 to stay loaded, 1 to refuse the host. */
typedef int (*XOPMainFn)(XOPRecord* record);

#ifdef __cplusplus
}
#endif

#endif
