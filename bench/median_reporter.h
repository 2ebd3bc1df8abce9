// The console reporter of the benchmarks that also keeps, for each
// benchmark, the real seconds per iteration of its runs, so that a program
// can print ratios of medians after the runs.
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
            } else if (run.aggregate_name == "stddev") {
                deviations_[name] = seconds;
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

    // How far the repetitions spread: their standard deviation over their
    // median; 0 when fewer than two ran.
    double spread(const std::string &name) const {
        double middle = median(name);
        if (middle == 0) return 0;
        if (auto found = deviations_.find(name); found != deviations_.end())
            return found->second / middle;
        auto found = seconds_.find(name);
        if (found == seconds_.end() || found->second.size() < 2) return 0;
        double mean = 0;
        for (double value : found->second)
            mean += value / static_cast<double>(found->second.size());
        double sum = 0;
        for (double value : found->second)
            sum += (value - mean) * (value - mean);
        return std::sqrt(sum / static_cast<double>(found->second.size() - 1)) / middle;
    }

  private:
    bool byFunctionName_;
    std::map<std::string, std::vector<double>> seconds_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> deviations_;
};

} // namespace fyrbench

#endif
