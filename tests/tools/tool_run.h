// Running a command-line tool as a user runs it, for the tools' tests.
#ifndef FYR_TESTS_TOOLS_TOOL_RUN_H
#define FYR_TESTS_TOOLS_TOOL_RUN_H

#include "support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tooltest {

using Lines = std::vector<std::string>;

struct Outcome {
    int exitCode;
    Lines out;
    Lines err;
};

inline Lines linesOf(const std::string &path) {
    std::ifstream in(path);
    Lines lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs `program` with `arguments` (already quoted for the shell) in the
// current folder, its two streams kept apart, standard input from `input`
// (no terminal, so the tool never waits for a user) and standard output to
// out.txt, or as `output` redirects it (">/dev/full", ">&-").
inline Outcome runTool(const char *program, const std::string &arguments,
                       const std::string &input = "/dev/null",
                       const std::string &output = ">out.txt") {
    int exitCode = -1;
    std::remove("out.txt");
    std::string shown = fyrtest::run(std::string("('") + program + "' " + arguments + " <" + input +
                                         " " + output + " 2>err.txt)",
                                     &exitCode);
    EXPECT_EQ(shown, "") << "the shell itself complained";
    return {exitCode, linesOf("out.txt"), linesOf("err.txt")};
}

// The records of out.txt as /usr/bin/python3's csv or json module reads
// them (`format` "csv" or "json"; check_formats.py says how they are
// shown), or a line starting "invalid" when the module refuses the text.
inline Lines parsedOutput(const std::string &format) {
    int exitCode = -1;
    std::string shown = fyrtest::run(std::string("/usr/bin/python3 '") + FORMAT_CHECKER + "' " +
                                         format + " out.txt >parsed.txt 2>&1",
                                     &exitCode);
    EXPECT_EQ(shown, "");
    return linesOf("parsed.txt");
}

} // namespace tooltest

#endif
