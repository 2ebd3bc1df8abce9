// The console reporter of the benchmarks that also keeps, for each
// benchmark, the real seconds per iteration of its runs, so that a program
// can print ratios of medians, and their spread, after the runs.
#ifndef FYR_BENCH_MEDIAN_REPORTER_H
#define FYR_BENCH_MEDIAN_REPORTER_H

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace fyrbench {

class MedianReporter : public benchmark::ConsoleReporter {
  public:
    // Runs are kept under their whole name ("clean/1000/real_time"), or under
    // the benchmark's function name alone ("read/fyr" for
    // "read/fyr/iterations:1") when `byFunctionName`.
    explicit MedianReporter(bool byFunctionName = false)
        : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular),
          byFunctionName_(byFunctionName) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            std::string name = byFunctionName_ ? run.run_name.function_name : run.run_name.str();
            if (run.run_type == Run::RT_Iteration) {
                seconds_[name].push_back(seconds);
            } else if (run.aggregate_name == "median") {
                medians_[name] = seconds;
            } else if (run.aggregate_name == "stddev" || run.aggregate_name == "mad") {
                // A median absolute deviation, where a benchmark asks for
                // one, is the spread: one slow run does not swamp it.
                if (run.aggregate_name == "mad" || stddevs_.count(name) == 0)
                    stddevs_[name] = run.aggregate_name == "mad" ? seconds * 1.4826 : seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median over the repetitions (Google Benchmark's own when it made
    // one); 0 when the benchmark did not run.
    double median(const std::string &name) const {
        if (auto found = medians_.find(name); found != medians_.end()) return found->second;
        auto found = seconds_.find(name);
        if (found == seconds_.end() || found->second.empty()) return 0;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        std::size_t middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    // The standard deviation over the repetitions relative to the median
    // (Google Benchmark's own, or 1.4826 times the median absolute deviation
    // of a benchmark that computes "mad", when there is one); 0 when it is
    // not known.
    double spread(const std::string &name) const {
        double middle = median(name);
        if (middle == 0) return 0;
        if (auto found = stddevs_.find(name); found != stddevs_.end())
            return found->second / middle;
        auto found = seconds_.find(name);
        if (found == seconds_.end() || found->second.size() < 2) return 0;
        double sum = 0;
        double squares = 0;
        for (double value : found->second) {
            sum += value;
            squares += value * value;
        }
        double n = static_cast<double>(found->second.size());
        double variance = std::max(0.0, (squares - sum * sum / n) / (n - 1));
        return std::sqrt(variance) / middle;
    }

  private:
    bool byFunctionName_;
    std::map<std::string, std::vector<double>> seconds_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> stddevs_;
};

} // namespace fyrbench

#endif
