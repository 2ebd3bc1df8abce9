// The timed read of a table by fyr_bt2ft, shared by the table benchmarks so
// that each measures the same call: the table TABLE, version 1, of an open
// unit, read once a run, the table annulled outside the timing.
#ifndef FYR_BENCH_TABLE_READ_H
#define FYR_BENCH_TABLE_READ_H

#include "bench_main.h"
#include "fyr_routines.h"
#include <fyrenv/kel.h>

#include <benchmark/benchmark.h>

namespace fyrbench {

inline void readTableEachRun(benchmark::State &state, int unit) {
    int status = 0;
    int extver = 1;
    int extlevel = 1;
    for (auto _ : state) {
        int table = 0;
        fyr_bt2ft_(&unit, "TABLE", &extver, &extlevel, &table, &status, 5);
        state.PauseTiming();
        kelAnnul(table, &status);
        state.ResumeTiming();
    }
    check(status, "fyr_bt2ft");
}

} // namespace fyrbench

#endif
