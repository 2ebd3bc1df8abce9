// Fuzz target: message texts and token values of any bytes through the
// error and message service -- expansion, loading into a short buffer,
// reports inside marks and contexts, and the filter.
//
// The input is split at NUL bytes: token name, token value, then the text;
// what follows repeats.
#include <fyrenv/errors.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void discardOutput(int, const char *, void *) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    setOutputSink(discardOutput, nullptr);
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    int status = 0;
    for (std::size_t i = 0; i + 2 < parts.size(); i += 3) {
        const std::string &text = parts[i + 2];
        setToken(parts[i].c_str(), parts[i + 1].c_str());
        setTokenInt("N", static_cast<int>(i));
        char buffer[80];
        int length = 0;
        beginErrorContext(&status);
        loadMessage(" ", text.c_str(), buffer, sizeof buffer, &length, &status);
        endErrorContext(&status);
        markErrors();
        setToken(parts[i].c_str(), parts[i + 1].c_str());
        status = ERR__GENERAL;
        reportError(parts[i].c_str(), text.c_str(), &status);
        outputMessageIf(static_cast<int>(i % 4), " ", text.c_str(), &status);
        flushErrors(&status);
        releaseErrors();
    }
    annulErrors(&status);
    setOutputSink(nullptr, nullptr);
    return 0;
}
